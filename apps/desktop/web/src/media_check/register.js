// The settings dialog's microphone test and camera preview.
import { fillSettingsSlot } from '../settings/slots.js';
import { CameraPreview } from './CameraPreview.jsx';
import { MicTest } from './MicTest.jsx';

fillSettingsSlot('micTest', MicTest);
fillSettingsSlot('cameraPreview', CameraPreview);
