// Builds elements from data; texts always go in as text, never as markup.
export function h(tag, props, ...children) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(props || {})) {
    if (v === undefined || v === null || v === false) continue;
    if (k === 'class') el.className = v;
    else if (k === 'text') el.textContent = v;
    else if (k.startsWith('on')) el.addEventListener(k.slice(2), v);
    else if (k === 'value') el.value = v;
    else el.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children.flat()) {
    if (c === undefined || c === null || c === false) continue;
    el.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return el;
}

export function button(id, text, onclick, cls = 'btn') {
  return h('button', { type: 'button', id, class: cls, onclick }, text);
}

export function setMessage(el, text, kind = 'error') {
  el.textContent = text || '';
  el.className = text ? `msg ${kind}` : 'msg';
  el.setAttribute('role', kind === 'error' ? 'alert' : 'status');
}
