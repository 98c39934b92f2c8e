"""What Debian's Noto Color Emoji font draws, and its pictures.

An emoji sequence counts as drawn when the font's ligatures turn it into one
glyph that has a colour bitmap, as a shaper would (variation selectors and
joiners that remain are zero-width and left out).
"""
from fontTools.ttLib import TTFont

FONT_PATH = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
IGNORABLE = {0xFE0F, 0xFE0E, 0x200D}


class NotoFont:
    def __init__(self, path=FONT_PATH):
        self.font = TTFont(path)
        self.cmap = self.font.getBestCmap()
        self.bitmaps = self.font["CBDT"].strikeData[0]
        self.ligatures = self._ligature_lookups()

    def _ligature_lookups(self):
        """Each ligature lookup as {first glyph: [(rest, result)]}, longest rest first."""
        lookups = []
        for lookup in self.font["GSUB"].table.LookupList.Lookup:
            table = {}
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:
                    sub = sub.ExtSubTable
                if not hasattr(sub, "ligatures"):
                    continue
                for first, ligs in sub.ligatures.items():
                    table.setdefault(first, []).extend((tuple(l.Component), l.LigGlyph) for l in ligs)
            for entries in table.values():
                entries.sort(key=lambda e: -len(e[0]))
            if table:
                lookups.append(table)
        return lookups

    def _shape(self, glyphs):
        for table in self.ligatures:
            out, i = [], 0
            while i < len(glyphs):
                for rest, result in table.get(glyphs[i], ()):
                    if tuple(glyphs[i + 1 : i + 1 + len(rest)]) == rest:
                        out.append(result)
                        i += 1 + len(rest)
                        break
                else:
                    out.append(glyphs[i])
                    i += 1
            glyphs = out
        return glyphs

    def glyph_of(self, emoji):
        """The one glyph with a bitmap that draws `emoji`, or None."""
        points = [ord(c) for c in emoji]
        if any(p not in self.cmap for p in points if p not in IGNORABLE):
            return None
        for seq in (points, [p for p in points if p != 0xFE0F]):
            glyphs = [self.cmap[p] for p in seq if p in self.cmap]
            shaped = self._shape(glyphs)
            drawn = [g for g in shaped if g in self.bitmaps]
            rest = [g for g in shaped if g not in self.bitmaps and g not in {self.cmap.get(p) for p in IGNORABLE}]
            if len(drawn) == 1 and not rest:
                return drawn[0]
        return None

    def draws(self, emoji):
        return self.glyph_of(emoji) is not None

    def png_of(self, emoji):
        """The glyph's colour bitmap as PNG bytes."""
        return self.bitmaps[self.glyph_of(emoji)].imageData
