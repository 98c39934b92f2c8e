// The full call screen's buttons: answer or decline while a call rings in,
// else microphone, camera, speaker, screen, adding people, back to the
// chat, devices, end.
import { callEngine } from '../calls/engine.js';
import { tr, trCtx } from '../i18n/translate.js';

function Control({ label, title, on = false, danger = false, disabled, onClick }) {
  return (
    <button type="button" class={'call-control' + (on ? ' on' : '') + (danger ? ' danger' : '')} title={title} disabled={disabled} onClick={onClick}>
      <span class="call-control-label">{label}</span>
    </button>
  );
}

export function RingingControls({ call }) {
  return (
    <div class="call-controls ringing">
      <Control label={tr('Reddet')} title={tr('Reddet')} danger onClick={() => callEngine.declineCall()} />
      <Control
        label={call.video ? '📹' : '📞'}
        title={call.multi ? (call.video ? tr('Görüntülü katıl') : tr('Sesli katıl')) : call.video ? tr('Görüntülü yanıtla') : tr('Yanıtla')}
        on
        onClick={() => callEngine.acceptCall(call.video)}
      />
      {call.video ? (
        <button type="button" class="link-button" onClick={() => callEngine.acceptCall(false)}>
          {tr('Kamerasız yanıtla')}
        </button>
      ) : null}
    </div>
  );
}

export function CallControls({ call, onChat, onDevices, devicesOpen, onAdd, addOpen }) {
  const ended = call.phase === 'ended';
  const camOff = call.camOff || !call.hasCam;
  return (
    <div class="call-controls">
      <Control
        label={call.muted ? tr('Sessizde') : tr('Mikrofon')}
        title={call.muted ? tr('Mikrofonu aç') : tr('Sessize al')}
        on={call.muted}
        disabled={ended}
        onClick={() => callEngine.toggleMute()}
      />
      <Control
        label={tr('Kamera')}
        title={camOff ? tr('Kamerayı aç') : tr('Kamerayı kapat')}
        on={camOff}
        disabled={ended}
        onClick={() => callEngine.toggleCamera()}
      />
      <Control
        label={tr('Hoparlör')}
        title={call.deaf ? tr('Hoparlörü aç') : tr('Hoparlörü kapat (kimseyi duyma)')}
        on={call.deaf}
        disabled={ended}
        onClick={() => callEngine.toggleDeafen()}
      />
      <Control
        label={tr('Ekran')}
        title={call.sharing ? tr('Ekran paylaşımını durdur') : tr('Ekranını paylaş')}
        on={call.sharing}
        disabled={ended || call.phase === 'outgoing'}
        onClick={() => callEngine.toggleScreenShare()}
      />
      <Control
        label={trCtx('call', 'Kişi ekle')}
        title={trCtx('call', 'Kişi ekle')}
        on={addOpen}
        disabled={ended || call.phase === 'outgoing'}
        onClick={onAdd}
      />
      <Control label={tr('Sohbete git')} title={tr('Görüşme sürerken sohbete geç (Esc)')} disabled={ended} onClick={onChat} />
      <Control label={tr('Ayarlar')} title={tr('Ses ve görüntü ayarları')} on={devicesOpen} disabled={ended} onClick={onDevices} />
      <Control
        label={call.multi ? tr('Ayrıl') : tr('Kapat')}
        title={call.multi ? tr('Ayrıl') : tr('Kapat')}
        danger
        disabled={ended}
        onClick={() => callEngine.hangUpCall()}
      />
    </div>
  );
}
