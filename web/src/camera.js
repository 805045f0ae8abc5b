// Scanning with the phone's camera: the browser's own BarcodeDetector where it has one,
// otherwise the bundled ZXing decoder, loaded only when the camera is first used.

const Formats = ['ean_13', 'ean_8', 'upc_a', 'upc_e', 'code_128', 'code_39', 'itf', 'qr_code'];

async function nativeDetector() {
  if (!('BarcodeDetector' in globalThis)) return null;
  try {
    const supported = await globalThis.BarcodeDetector.getSupportedFormats();
    const formats = Formats.filter((f) => supported.includes(f));
    if (!formats.length) return null;
    const detector = new globalThis.BarcodeDetector({ formats });
    return async (video) => {
      const codes = await detector.detect(video);
      return codes.length ? codes[0].rawValue : null;
    };
  } catch (e) {
    return null;
  }
}

async function bundledDetector() {
  const { decodeCanvas } = await import('./zxingdecode.js');
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  return async (video) => {
    const w = video.videoWidth;
    const h = video.videoHeight;
    if (!w || !h) return null;
    canvas.width = w;
    canvas.height = h;
    ctx.drawImage(video, 0, 0, w, h);
    return decodeCanvas(canvas);
  };
}

// Opens the camera over the page; resolves with the first code read, or null when the
// user closes it. Errors (no camera, permission refused) reject with a Chinese text.
export function scanWithCamera() {
  return new Promise((resolve, reject) => {
    let stream = null;
    let done = false;
    const overlay = document.createElement('div');
    overlay.className = 'camera';
    overlay.id = 'camera-view';
    const video = document.createElement('video');
    video.setAttribute('playsinline', '');
    video.muted = true;
    const aim = document.createElement('div');
    aim.className = 'aim';
    const status = document.createElement('p');
    status.className = 'camera-status';
    status.textContent = '正在打开摄像头…';
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'btn big';
    close.id = 'camera-close';
    close.textContent = '关闭摄像头';
    overlay.append(video, aim, status, close);
    document.body.append(overlay);

    const finish = (code, error) => {
      if (done) return;
      done = true;
      if (stream) stream.getTracks().forEach((t) => t.stop());
      overlay.remove();
      if (error) reject(error);
      else resolve(code);
    };
    close.addEventListener('click', () => finish(null));

    (async () => {
      if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        throw new Error('此浏览器无法使用摄像头（需要 HTTPS 连接）。');
      }
      try {
        stream = await navigator.mediaDevices.getUserMedia({
          video: { facingMode: { ideal: 'environment' }, width: { ideal: 1280 } },
          audio: false,
        });
      } catch (e) {
        throw new Error('无法打开摄像头，请在浏览器设置中允许使用摄像头。');
      }
      if (done) {
        stream.getTracks().forEach((t) => t.stop());
        return;
      }
      video.srcObject = stream;
      await video.play();
      const detect = (await nativeDetector()) || (await bundledDetector());
      status.textContent = '请将条码对准框内';
      while (!done) {
        let code = null;
        try {
          code = await detect(video);
        } catch (e) {
          code = null;
        }
        if (code) {
          if (navigator.vibrate) navigator.vibrate(60);
          finish(code);
          return;
        }
        await new Promise((r) => setTimeout(r, 120));
      }
    })().catch((e) => finish(null, e));
  });
}
