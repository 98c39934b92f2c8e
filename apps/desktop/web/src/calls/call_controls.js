// What a running call offers the screens: mute, deafen, camera and screen
// share, per-person volumes, the reaction to settings changes, the own state
// sent to peers and the quality statistics. None of them starts or ends a call.
import { tr } from '../i18n/translate.js';
import { STATS_MS } from './call_rules.js';
import { lossBetween, readReport } from './quality.js';
import { savePeerVolume } from './volumes.js';

export function createControls(core) {
  const { deps } = core;
  const { clock } = deps;
  const live = () => {
    const s = core.current;
    return s && !s.ended ? s : null;
  };

  /** {muted, video, screen} to `link`, or to every connected peer; never after the end. */
  function sendState(s, link = null) {
    if (s.ended) return;
    const signal = { s: 'state', muted: s.muted, video: !!s.media.videoSource(), screen: !!s.media.screen };
    const to = link ? [link] : [...s.peers.values()].filter((p) => p.state === 'connected');
    for (const peer of to) peer.send(signal);
  }

  /** Puts the current video source into every connection's video slot, then tells the peers. */
  async function swapVideo(s) {
    const source = s.media.videoSource();
    let missed = false;
    for (const link of s.peers.values()) {
      if (link.pc && !(await link.replaceVideo(source))) missed = true;
    }
    if (s.ended) return;
    if (missed && source) core.notice(s, tr('Bazı katılımcılar eski sürüm kullandığı için görüntünü göremeyebilir.'));
    core.publish(s);
    sendState(s);
  }

  async function sampleStats(s) {
    let rtt = null;
    let relayed = null;
    let loss = null;
    for (const link of [...s.peers.values()]) {
      if (!link.pc) continue;
      let report;
      try {
        report = await link.pc.getStats();
      } catch {
        continue;
      }
      const sample = readReport(report);
      if (sample.rtt !== null) rtt = Math.max(rtt ?? 0, sample.rtt);
      if (sample.relayed !== null) relayed = sample.relayed;
      loss = Math.max(loss ?? 0, lossBetween(s.samples.get(link), sample));
      s.samples.set(link, sample);
    }
    if (s.ended) return;
    Object.assign(s, { rtt, relayed, loss });
    core.publish(s);
  }

  function startStats(s) {
    if (s.timers.stats !== null) return;
    let running = false;
    s.timers.stats = clock.every(STATS_MS, () => {
      if (running || s.ended) return;
      running = true;
      sampleStats(s).finally(() => (running = false));
    });
  }

  function applyVolumes(s) {
    for (const link of s.peers.values()) link.setVolume(core.volumeOf(s, link.user));
  }

  async function restartCamera(s, settings) {
    const enabled = s.media.cam.enabled;
    try {
      const track = await s.media.startCamera(settings);
      track.enabled = enabled;
      s.camOff = !enabled;
    } catch (error) {
      deps.log('kamera değiştirilemedi', error);
      return;
    }
    if (!s.media.screen) await swapVideo(s);
  }

  const operations = {
    toggleMute() {
      const s = live();
      const mic = s?.media.mic;
      if (!mic) return;
      mic.setMuted(!mic.muted);
      s.muted = mic.muted;
      sendState(s);
      core.publish(s);
    },

    toggleDeafen() {
      const s = live();
      if (!s) return;
      s.deaf = !s.deaf;
      applyVolumes(s);
      core.publish(s);
    },

    async toggleCamera() {
      const s = live();
      if (!s) return;
      const cam = s.media.cam;
      if (!cam || cam.readyState === 'ended') {
        try {
          await core.startCamera(s);
        } catch {
          if (!s.ended) core.notice(s, tr('Kamera bulunamadı. Kamera takılı mı, başka bir uygulama (Zoom, Discord…) kullanıyor olabilir mi?'));
          return;
        }
        if (s.ended) return s.media.stopCamera();
      } else {
        cam.enabled = !cam.enabled;
        s.camOff = !cam.enabled;
      }
      if (s.media.screen) core.publish(s);
      else await swapVideo(s);
    },

    async toggleScreenShare() {
      const s = live();
      if (!s) return;
      if (s.media.screen) {
        s.media.stopScreen();
        await swapVideo(s);
        return;
      }
      // The web view may share a whole screen without a picker: the user says yes first.
      if (!(await deps.confirmScreenShare()) || s.ended) return;
      let track;
      try {
        track = await s.media.startScreen();
      } catch (error) {
        if (error?.name !== 'NotAllowedError' && !s.ended) core.notice(s, tr('Ekran paylaşılamadı: ') + (error?.message ?? ''));
        return;
      }
      if (!track) return;
      if (s.ended) {
        s.media.stopScreen();
        return;
      }
      await swapVideo(s);
    },

    setPeerVolume(user, v) {
      core.setVolumes(savePeerVolume(user, v));
      const s = live();
      s?.peers.get(user)?.setVolume(core.volumeOf(s, user));
    },

    /** A settings change while a call runs; `patch` holds the keys that changed. */
    applySettings(settings, patch) {
      const s = live();
      if (!s || !patch) return;
      const mic = s.media.mic;
      if ('micGain' in patch) mic?.setLevel(settings.micGain);
      if ('micId' in patch) mic?.useMicrophone(settings.micId ?? null).catch((e) => deps.log('mikrofon değiştirilemedi', e));
      if ('noise' in patch) mic?.setNoiseMode(settings.noise).catch((e) => deps.log('gürültü engelleme değiştirilemedi', e));
      if ('outVolume' in patch) applyVolumes(s);
      if ('speakerId' in patch) for (const link of s.peers.values()) link.setOutput(settings.speakerId);
      if (('cameraId' in patch || 'camBg' in patch) && s.media.cam?.readyState === 'live') restartCamera(s, settings);
    },
  };

  return { operations, swapVideo, sendState, startStats };
}
