#!/usr/bin/python3
"""Writes the built-in stickers into public/stickers/noto/: for each emoji its
picture ("{cp}.webp") and a smaller preview ("{cp}-p.webp"), both still,
drawn from the colour bitmaps of Debian's Noto Color Emoji, with paket.json
and the font's licence. Run once; the output is committed. The build makes
each picture move (animate_stickers.cpp) in the page it builds.

Needs python3-fonttools and python3-pil.
"""
import io
import json
import pathlib
import re
import sys

from PIL import Image

from noto_font import NotoFont

WEB = pathlib.Path(__file__).resolve().parents[2]
OUT = WEB / "public/stickers/noto"
COPYRIGHT = pathlib.Path("/usr/share/doc/fonts-noto-color-emoji/copyright")
PREVIEW_SIDE = 64

STICKERS = (
    "😀 😃 😄 😁 😆 😅 🤣 😂 🙂 🙃 🫠 😉 😊 😇 🥰 😍 🤩 😘 😋 😛 😜 🤪 🤗 🤭 🤫 "
    "🤔 🫡 🤐 🤨 😐 😑 😶 😏 🙄 😬 😌 😔 😴 🤒 🤧 🥵 🥶 🤯 🤠 🥳 😎 🤓 🧐 😕 😟 "
    "🥺 🥹 😢 😭 😱 😩 🥱 😤 😡 🤬 😈 💀 💩 👻 🤖 "
    "❤️ 💔 ❤️‍🔥 💕 💖 🫶 👍 👎 👏 🙌 🙏 👋 💪 🤝 🔥 🎉 💯 ✨"
).split()
COUNT = 83


def code_points(emoji):
    return "-".join(f"{ord(c):x}" for c in emoji)


def webp(image, **options):
    out = io.BytesIO()
    image.save(out, "WEBP", **options)
    return out.getvalue()


def licence_text():
    """The font's copyright lines and the SIL Open Font License as Debian ships them."""
    text = COPYRIGHT.read_text()
    holders = re.search(r"Files:\s+fonts/\*\nCopyright:(.*?)\nLicense:", text, re.S).group(1)
    body = re.search(r"\n\nLicense:\s+SIL-1\.1\n(.*?)(?:\n\S|\Z)", text, re.S).group(1)
    lines = [line[1:] if line.startswith(" ") else line for line in body.splitlines()]
    lines = ["" if line == "." else line for line in lines]
    owners = "\n".join("  " + h.strip() for h in holders.strip().splitlines())
    return (
        "The built-in stickers are pictures of glyphs of the font Noto Color Emoji\n"
        "(Debian's fonts-noto-color-emoji): the previews as the font draws them,\n"
        "the stickers moved from those pictures by the program's build.\n\nCopyright:\n" + owners + "\n\n" + "\n".join(lines).strip() + "\n"
    )


def main():
    if len(STICKERS) != COUNT or len(set(STICKERS)) != COUNT:
        sys.exit(f"{len(STICKERS)} stickers listed ({len(set(STICKERS))} different), {COUNT} wanted")
    font = NotoFont()
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*.webp"):
        old.unlink()
    entries = []
    for emoji in STICKERS:
        if not font.draws(emoji):
            sys.exit(f"the font does not draw {emoji}")
        cp = code_points(emoji)
        picture = Image.open(io.BytesIO(font.png_of(emoji))).convert("RGBA")
        preview = picture.copy()
        preview.thumbnail((PREVIEW_SIDE, PREVIEW_SIDE), Image.LANCZOS)
        (OUT / f"{cp}.webp").write_bytes(webp(picture, lossless=True, method=6))
        (OUT / f"{cp}-p.webp").write_bytes(webp(preview, quality=85, method=6))
        entries.append({"e": emoji, "cp": cp})
    rows = ",\n".join(json.dumps(e, ensure_ascii=False) for e in entries)
    (OUT / "paket.json").write_text("[\n" + rows + "\n]\n")
    (OUT / "LICENSE").write_text(licence_text())
    size = sum(p.stat().st_size for p in OUT.iterdir())
    print(f"{OUT.relative_to(WEB)}: {len(entries)} stickers, {size // 1024} KiB")


if __name__ == "__main__":
    main()
