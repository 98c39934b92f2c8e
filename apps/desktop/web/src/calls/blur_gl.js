// The blur's composite on WebGL, in two passes: the frame blurred onto an
// eighth-size copy (one Gaussian pass, scaled back up, which looks the same
// for a background), then the output: the sharp frame over the blurred one
// through the mask, its confidence turned to alpha and feathered as it is
// read. Drawn on the output canvas itself, so nothing is read back to the
// page. On software GL every pass costs a few ms of the processor whatever
// its size (the rasteriser's threads wake for each), so passes are few.

// The blurred copy's scale: a Gaussian of σ px at full size is one of σ / 8 on it.
const SCALE = 8;
// The blur's taps each side, spaced σ / 2 apart (the linear filter averages
// each tap's 2 × 2 pixels): ±3σ.
const BLUR_TAPS = 6;
// The mask's confidence c to alpha: (c − 0.25) × 2, clamped to 0..1.
const ALPHA_FROM = 0.25;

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

// A two-dimensional Gaussian of `sigma` (in texture units per axis), sampled every `step`.
const BLUR = `
${PRECISION}
uniform sampler2D src;
uniform vec2 step;
uniform vec2 sigma;
varying vec2 uv;
void main() {
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = -${BLUR_TAPS}; i <= ${BLUR_TAPS}; i++) {
    for (int j = -${BLUR_TAPS}; j <= ${BLUR_TAPS}; j++) {
      vec2 d = vec2(float(i), float(j)) * step;
      vec2 z = d / sigma;
      float w = exp(-0.5 * dot(z, z));
      sum += w * texture2D(src, uv + d).rgb;
      total += w;
    }
  }
  gl_FragColor = vec4(sum / total, 1.0);
}`;

// The output; `mode` 0 blurred whole (no mask yet), 1 through the mask, 2
// the plain frame. The mask's alpha is read at four points `feather` apart
// (texture units), each turned to the person's alpha, and averaged.
const COMPOSE = `
${PRECISION}
uniform sampler2D frame;
uniform sampler2D blurred;
uniform sampler2D mask;
uniform vec2 feather;
uniform float mode;
varying vec2 uv;
float person(vec2 at) {
  return clamp((texture2D(mask, at).a - ${ALPHA_FROM}) * 2.0, 0.0, 1.0);
}
void main() {
  vec3 sharp = texture2D(frame, uv).rgb;
  float a = 1.0;
  if (mode < 1.5) {
    a = 0.0;
    if (mode > 0.5) {
      vec2 f = feather;
      a = 0.25 * (person(uv + vec2(-f.x, -f.y)) + person(uv + vec2(f.x, -f.y)) + person(uv + vec2(-f.x, f.y)) + person(uv + f));
    }
  }
  vec3 back = mode > 1.5 ? sharp : texture2D(blurred, uv).rgb;
  gl_FragColor = vec4(mix(back, sharp, a), 1.0);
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

/**
 * A painter on `canvas` (`width` × `height`) for a blur of `radius` px (the
 * standard deviation, as the canvas filter's) and a mask of any size
 * feathered by `featherPx` full-size px; null where the canvas
 * gives no WebGL. `mask(image)` takes a new mask, `draw(video, how)` paints
 * the frame: "blurred" whole, "masked" or "plain".
 */
export function glPainter(canvas, { width, height, radius, featherPx }) {
  const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false });
  if (!gl || typeof gl.createShader !== 'function') return null;
  const blur = program(gl, BLUR);
  const compose = program(gl, COMPOSE);
  const quad = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);

  const frame = texture(gl);
  const maskTex = texture(gl);
  const small = [Math.max(1, Math.round(width / SCALE)), Math.max(1, Math.round(height / SCALE))];
  const blurred = texture(gl, ...small);
  const target = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, target);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, blurred, 0);
  if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) throw new Error('framebuffer');
  let haveMask = false;

  // Fixed for the painter's life: the blur's spacing and σ, the feather's offsets.
  gl.useProgram(blur.made);
  gl.uniform1i(blur.uniforms.src, 0);
  gl.uniform1f(blur.uniforms.flip, 1);
  gl.uniform2f(blur.uniforms.step, radius / 2 / width, radius / 2 / height);
  gl.uniform2f(blur.uniforms.sigma, radius / width, radius / height);
  gl.useProgram(compose.made);
  for (const [unit, name] of [[0, 'frame'], [1, 'blurred'], [2, 'mask']]) gl.uniform1i(compose.uniforms[name], unit);
  gl.uniform1f(compose.uniforms.flip, -1);
  // Four reads ±0.75 σ apart on each axis average to about the feather's Gaussian.
  gl.uniform2f(compose.uniforms.feather, (0.75 * featherPx) / width, (0.75 * featherPx) / height);

  return {
    mask(image) {
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, maskTex);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
      haveMask = true;
    },
    draw(video, how) {
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, frame);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, video);
      const mode = how === 'plain' ? 2 : how === 'masked' && haveMask ? 1 : 0;
      if (mode < 2) {
        gl.bindFramebuffer(gl.FRAMEBUFFER, target);
        gl.viewport(0, 0, ...small);
        gl.useProgram(blur.made);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      }
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, width, height);
      gl.useProgram(compose.made);
      for (const [unit, tex] of [[1, blurred], [2, maskTex]]) {
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, tex);
      }
      gl.uniform1f(compose.uniforms.mode, mode);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    },
  };
}
