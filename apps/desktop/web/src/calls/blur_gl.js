// The blur's composite on WebGL: the frame blurred on a quarter-size copy
// (two passes of a Gaussian, scaled back up, which looks the same for a
// background), the mask's confidence turned to alpha and feathered at the
// mask's own size, and the sharp frame laid over the blurred one through
// it, in one pass over the output. Done on the output canvas itself, so
// nothing is read back to the page: on software GL the 2D canvas's blur
// filter and layers cost several times the segmentation.

// The blurred copy's scale: a Gaussian of σ px at full size is one of σ / 4 on it.
const SCALE = 4;
// The mask's confidence c to alpha: (c − 0.25) × 2, clamped to 0..1.
const ALPHA_FROM = 0.25;
const MAX_TAPS = 40;

// Sample positions need more than mediump's 10 bits across 640 px.
const PRECISION = `
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif`;

const VERTEX = `
attribute vec2 p;
uniform float flip;
varying vec2 uv;
void main() {
  uv = vec2(p.x + 1.0, flip * p.y + 1.0) * 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}`;

// One direction of a Gaussian: `sigma` and `taps` each side in steps of `step`
// (texture units); with `alpha` set the source's alpha becomes the mask's.
const GAUSS = `
${PRECISION}
uniform sampler2D src;
uniform vec2 step;
uniform float sigma;
uniform float taps;
uniform float alpha;
varying vec2 uv;
void main() {
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int i = 0; i <= ${2 * MAX_TAPS}; i++) {
    float x = float(i) - taps;
    if (x > taps) break;
    float w = exp(-0.5 * x * x / (sigma * sigma));
    vec4 c = texture2D(src, uv + x * step);
    if (alpha > 0.5) c = vec4(clamp((c.a - ${ALPHA_FROM}) * 2.0, 0.0, 1.0));
    sum += w * c;
    total += w;
  }
  gl_FragColor = sum / total;
}`;

// The output: the sharp frame over the blurred one through the mask; `mode`
// 0 blurred whole (no mask yet), 1 through the mask, 2 the plain frame.
const COMPOSE = `
${PRECISION}
uniform sampler2D frame;
uniform sampler2D blurred;
uniform sampler2D mask;
uniform float mode;
varying vec2 uv;
void main() {
  vec4 sharp = texture2D(frame, uv);
  float a = mode > 1.5 ? 1.0 : mode > 0.5 ? texture2D(mask, uv).r : 0.0;
  gl_FragColor = vec4(mix(texture2D(blurred, uv).rgb, sharp.rgb, a), 1.0);
}`;

function program(gl, fragment) {
  const made = gl.createProgram();
  for (const [type, source] of [[gl.VERTEX_SHADER, VERTEX], [gl.FRAGMENT_SHADER, fragment]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader) ?? 'shader');
    gl.attachShader(made, shader);
  }
  gl.bindAttribLocation(made, 0, 'p');
  gl.linkProgram(made);
  if (!gl.getProgramParameter(made, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(made) ?? 'program');
  const uniforms = {};
  const count = gl.getProgramParameter(made, gl.ACTIVE_UNIFORMS);
  for (let i = 0; i < count; i++) {
    const { name } = gl.getActiveUniform(made, i);
    uniforms[name] = gl.getUniformLocation(made, name);
  }
  return { made, uniforms };
}

function texture(gl, width, height) {
  const made = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, made);
  for (const [key, value] of [
    [gl.TEXTURE_MIN_FILTER, gl.LINEAR],
    [gl.TEXTURE_MAG_FILTER, gl.LINEAR],
    [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE],
    [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE],
  ])
    gl.texParameteri(gl.TEXTURE_2D, key, value);
  if (width) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  return made;
}

// A texture of `width` × `height` drawn into through its own framebuffer.
function target(gl, width, height) {
  const tex = texture(gl, width, height);
  const fb = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
  if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) throw new Error('framebuffer');
  return { tex, fb, width, height };
}

/**
 * A painter on `canvas` (`width` × `height`) for a blur of `radius` px (the
 * standard deviation, as the canvas filter's) and a mask of `maskWidth` ×
 * `maskHeight` feathered by `featherPx` full-size px; null where the canvas
 * gives no WebGL. `mask(image)` takes a new mask, `draw(video, how)` paints
 * the frame: "blurred" whole, "masked" or "plain".
 */
export function glPainter(canvas, { width, height, radius, maskWidth, maskHeight, featherPx }) {
  const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false });
  if (!gl || typeof gl.createShader !== 'function') return null;
  const gauss = program(gl, GAUSS);
  const compose = program(gl, COMPOSE);
  const quad = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);

  const frame = texture(gl);
  const maskIn = texture(gl);
  const small = [Math.max(1, Math.round(width / SCALE)), Math.max(1, Math.round(height / SCALE))];
  // Across at full size's σ in 2-px steps (the linear filter averages each pair), down at the copy's σ.
  const across = target(gl, ...small);
  const blurred = target(gl, ...small);
  const maskAcross = target(gl, maskWidth, maskHeight);
  const feathered = target(gl, maskWidth, maskHeight);
  const maskSigma = Math.max(0.01, (featherPx * maskWidth) / width);
  let haveMask = false;

  const pass = (into, src, { step, sigma, alpha = 0 }) => {
    gl.bindFramebuffer(gl.FRAMEBUFFER, into.fb);
    gl.viewport(0, 0, into.width, into.height);
    gl.useProgram(gauss.made);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, src);
    const u = gauss.uniforms;
    gl.uniform1i(u.src, 0);
    gl.uniform1f(u.flip, 1);
    gl.uniform2f(u.step, ...step);
    gl.uniform1f(u.sigma, sigma);
    gl.uniform1f(u.taps, Math.min(MAX_TAPS, Math.ceil(3 * sigma)));
    gl.uniform1f(u.alpha, alpha);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  };

  return {
    mask(image) {
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, maskIn);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
      pass(maskAcross, maskIn, { step: [1 / maskWidth, 0], sigma: maskSigma, alpha: 1 });
      pass(feathered, maskAcross.tex, { step: [0, 1 / maskHeight], sigma: maskSigma });
      haveMask = true;
    },
    draw(video, how) {
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, frame);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, video);
      const mode = how === 'plain' ? 2 : how === 'masked' && haveMask ? 1 : 0;
      if (mode < 2) {
        pass(across, frame, { step: [2 / width, 0], sigma: radius / 2 });
        pass(blurred, across.tex, { step: [0, 1 / small[1]], sigma: radius / SCALE });
      }
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, width, height);
      gl.useProgram(compose.made);
      const u = compose.uniforms;
      for (const [unit, tex, name] of [[0, frame, 'frame'], [1, blurred.tex, 'blurred'], [2, feathered.tex, 'mask']]) {
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, tex);
        gl.uniform1i(u[name], unit);
      }
      gl.uniform1f(u.flip, -1);
      gl.uniform1f(u.mode, mode);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    },
  };
}
