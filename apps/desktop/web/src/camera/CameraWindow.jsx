// The call window's page; it holds no call of its own.
export default function CameraWindow() {
  return <div class="camera-window" />;
}
