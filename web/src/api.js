// Every call to the companion server goes through here: JSON in and out, the session's
// CSRF token on writes, and the server's own Chinese texts carried up as errors.

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
  // The server or the network may come back: the request is kept and sent again.
  get transient() {
    return this.status === 502 || this.status === 503 || this.status === 504;
  }
}

// No answer at all (Wi-Fi dead zone, server stopped): always worth another try.
export class NetworkError extends Error {
  get transient() {
    return true;
  }
}

export const OfflineText = '没有网络连接，扫描已保存在手机上，连接恢复后自动发送。';

let csrfToken = '';
export function setCsrf(token) {
  csrfToken = token || '';
}

export async function api(method, path, body) {
  const headers = { Accept: 'application/json' };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (method !== 'GET' && csrfToken) headers['X-CSRF-Token'] = csrfToken;
  let res;
  try {
    res = await fetch(path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      credentials: 'same-origin',
      cache: 'no-store',
    });
  } catch (e) {
    throw new NetworkError(OfflineText);
  }
  if (res.status === 204) return null;
  let text = '';
  try {
    text = await res.text();
  } catch (e) {
    throw new NetworkError(OfflineText);
  }
  let data = null;
  if (text) {
    try {
      data = JSON.parse(text);
    } catch (e) {
      data = null;
    }
  }
  if (!res.ok) {
    const message = data && typeof data.error === 'string' && data.error ? data.error : `服务器错误（${res.status}）。`;
    throw new ApiError(res.status, message);
  }
  if (data === null) throw new ApiError(res.status, '服务器的回答无法识别，请稍后重试。');
  return data;
}

export const get = (path) => api('GET', path);
export const post = (path, body) => api('POST', path, body === undefined ? {} : body);

export function query(params) {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v !== undefined && v !== null && v !== '') q.set(k, v);
  const s = q.toString();
  return s ? `?${s}` : '';
}
