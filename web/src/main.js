// The floor app: log in, look goods up, and receive, pick and count by scanning. One screen
// at a time is drawn into <main id="app">; a scan from a handheld scanner or the camera
// goes to whatever the current screen does with a code.
import './style.css';
import { ApiError, get, post, query, setCsrf } from './api.js';
import { scanWithCamera } from './camera.js';
import { addDecimal, isQuantity } from './decimal.js';
import { button, h, setMessage } from './dom.js';
import { Kinds } from './kinds.js';
import { Outbox } from './outbox.js';
import { installWedge } from './wedge.js';

const RetryMs = 5000;
const SessionExpired = '登录已过期，请重新登录。';

const app = {
  info: null,
  session: null,
  outbox: null,
  online: true,
  onScan: null, // what the current screen does with a scanned code
  redraw: null, // redraws the current screen's changing part after the outbox moved
  view: '',
};

const root = () => document.getElementById('app');

function mount(view, ...children) {
  app.view = view;
  app.onScan = null;
  app.redraw = null;
  const el = root();
  el.replaceChildren(...children);
  el.dataset.view = view;
  el.dataset.doc = '';
  window.scrollTo(0, 0);
  updateBar();
}

function updateBar() {
  const net = document.getElementById('bar-net');
  if (!net) return;
  const pending = app.outbox ? app.outbox.docs.reduce((n, d) => n + app.outbox.pendingCount(d), 0) : 0;
  const parts = [];
  if (!app.online) parts.push('离线');
  if (pending) parts.push(`待发送 ${pending}`);
  net.textContent = parts.join(' · ') || (app.session ? '在线' : '');
  net.className = `net ${app.online ? (pending ? 'pending' : 'ok') : 'off'}`;
  const title = document.getElementById('bar-title');
  if (title && app.session) title.textContent = `${app.session.operator.name}`;
}

// A refusal of the session itself sends the user back to the login, keeping his scans.
function handleError(e, messageEl) {
  if (e instanceof ApiError && e.status === 401 && app.session) {
    app.session = null;
    setCsrf('');
    showLogin(e.message || SessionExpired);
    return;
  }
  if (e.transient) {
    app.online = false;
    updateBar();
  }
  if (messageEl) setMessage(messageEl, e.message);
}

async function flush() {
  if (!app.outbox) return;
  const e = await app.outbox.flush();
  if (!e) app.online = true;
  else handleError(e);
  updateBar();
  if (app.redraw) app.redraw();
}

function onOutboxChange(doc, e) {
  if (!e) app.online = true;
  updateBar();
  if (app.redraw) app.redraw(doc);
}

// ---- log in ---------------------------------------------------------------------------

async function showLogin(message) {
  const error = h('p', { id: 'login-error', class: 'msg' });
  const select = h('select', { id: 'operator', 'aria-label': '操作员' });
  const password = h('input', { id: 'password', type: 'password', autocomplete: 'current-password' });
  const submit = async () => {
    setMessage(error, '');
    if (!select.value) return setMessage(error, '请选择操作员。');
    loginButton.disabled = true;
    try {
      const session = await post('/api/login', { operator: select.value, password: password.value });
      password.value = '';
      startSession(session);
    } catch (e) {
      handleError(e, error);
      password.select();
    } finally {
      loginButton.disabled = false;
    }
  };
  password.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') submit();
  });
  const loginButton = button('login', '登录', submit, 'btn big primary');
  mount(
    'login',
    h('h1', { text: app.info ? app.info.product : '仓库管理' }),
    h('p', { class: 'sub', text: app.info ? `账套：${app.info.accountSet}` : '' }),
    h('label', { class: 'field' }, h('span', { text: '操作员' }), select),
    h('label', { class: 'field' }, h('span', { text: '密码' }), password),
    loginButton,
    error,
  );
  if (message) setMessage(error, message);
  try {
    const operators = await get('/api/operators');
    select.replaceChildren(
      ...operators.map((o) => h('option', { value: o.code }, `${o.code} ${o.name}`)),
    );
    const last = localStorage.getItem('mxfloor.lastOperator');
    if (last && operators.some((o) => o.code === last)) select.value = last;
  } catch (e) {
    handleError(e, error);
  }
}

function startSession(session) {
  app.session = session;
  setCsrf(session.csrf);
  localStorage.setItem('mxfloor.lastOperator', session.operator.code);
  const scope = `${app.info ? app.info.accountSet : ''}.${session.operator.code}`;
  if (!app.outbox || app.outbox.scope !== scope) {
    app.outbox = new Outbox(scope, onOutboxChange);
    app.outbox.scope = scope;
  }
  showHome();
  flush();
}

async function logout() {
  try {
    await post('/api/logout');
  } catch (e) {
    // the session ends on the phone whatever the server says
  }
  app.session = null;
  setCsrf('');
  showLogin();
}

// ---- home -----------------------------------------------------------------------------

function showHome(notice) {
  const message = h('p', { id: 'home-message', class: 'msg' });
  const list = h('div', { id: 'docs', class: 'list' });
  const draw = () => {
    const docs = app.outbox.open().concat(app.outbox.docs.filter((d) => d.closed));
    list.replaceChildren(
      ...(docs.length ? [h('h2', { text: '手机上的单据' })] : []),
      ...docs.map((d) => {
        const pending = app.outbox.pendingCount(d);
        const code = d.state ? d.state.billCode : '';
        return h(
          'button',
          { type: 'button', class: 'doc-item', 'data-doc': d.docId, onclick: () => showDoc(d.docId) },
          h('strong', { text: `${Kinds[d.kind].bill}${code ? ` ${code}` : ''}` }),
          h('span', { text: [d.warehouse.name, d.partner ? d.partner.name : ''].filter(Boolean).join(' · ') }),
          h('span', {
            class: pending || !d.created ? 'pending' : 'ok',
            text: pending || !d.created ? `待发送 ${pending}` : '已保存',
          }),
        );
      }),
    );
  };
  mount(
    'home',
    h(
      'nav',
      { class: 'menu' },
      button('go-lookup', '查询商品', () => showLookup(), 'btn big'),
      button('go-receive', '采购收货', () => showNewDoc('receive'), 'btn big'),
      button('go-issue', '销售拣货', () => showNewDoc('issue'), 'btn big'),
      button('go-count', '库存盘点', () => showNewDoc('count'), 'btn big'),
    ),
    message,
    list,
    button('logout', '退出登录', logout, 'btn'),
  );
  draw();
  app.redraw = draw;
  // A code scanned on the home screen is looked up.
  app.onScan = (code) => showLookup(code);
  if (notice) setMessage(message, notice, 'info');
}

// ---- look up --------------------------------------------------------------------------

function goodsCard(found) {
  const g = found.goods;
  const row = (label, value) => (value ? h('div', { class: 'kv' }, h('span', { text: label }), h('b', { text: value })) : null);
  return h(
    'section',
    { id: 'goods', class: 'card' },
    h('h2', { text: g.name }),
    row('编号', g.code),
    row('规格', g.spec),
    row('颜色', g.colour),
    row('单位', g.unit),
    row('条码', g.barcode),
    found.pack ? row('包装', `${found.pack.unit} = ${found.pack.factor}${g.unit || ''}`) : null,
    row('进价', g.purchasePrice),
    row('售价', g.salePrice),
    row('库存下限', g.stockMin),
    row('库存上限', g.stockMax),
    h('h3', { text: '各仓库存' }),
    h(
      'table',
      { id: 'stock', class: 'grid' },
      h('tbody', {}, ...found.stock.map((s) => h('tr', {}, h('td', { text: s.name }), h('td', { class: 'num', text: s.qty })))),
    ),
  );
}

function showLookup(code) {
  const message = h('p', { id: 'lookup-message', class: 'msg' });
  const out = h('div', { id: 'lookup-result' });
  const search = h('input', {
    id: 'search',
    type: 'search',
    enterkeyhint: 'search',
    placeholder: '编号、名称、拼音码或条码',
    autocomplete: 'off',
  });
  const byCode = async (code) => {
    setMessage(message, '');
    try {
      const found = await get(`/api/goods/scan${query({ code })}`);
      app.online = true;
      out.replaceChildren(goodsCard(found));
    } catch (e) {
      out.replaceChildren();
      handleError(e, message);
    }
  };
  const byText = async () => {
    setMessage(message, '');
    const q = search.value.trim();
    if (!q) return;
    try {
      const goods = await get(`/api/goods${query({ q })}`);
      app.online = true;
      if (!goods.length) setMessage(message, '没有找到符合条件的商品。', 'info');
      out.replaceChildren(
        h(
          'div',
          { id: 'goods-list', class: 'list' },
          ...goods.map((g) =>
            h(
              'button',
              { type: 'button', class: 'doc-item', 'data-goods': g.code, onclick: () => byCode(g.code) },
              h('strong', { text: g.name }),
              h('span', { text: [g.code, g.spec, g.unit].filter(Boolean).join(' · ') }),
            ),
          ),
        ),
      );
    } catch (e) {
      handleError(e, message);
    }
  };
  search.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') byText();
  });
  mount(
    'lookup',
    h('h1', { text: '查询商品' }),
    h('div', { class: 'row' }, search, button('search-go', '查找', byText)),
    button('camera', '摄像头扫码', () => cameraScan(byCode, message), 'btn big'),
    message,
    out,
    button('back', '返回', () => showHome(), 'btn'),
  );
  app.onScan = byCode;
  if (code) byCode(code);
}

async function cameraScan(onCode, messageEl) {
  try {
    const code = await scanWithCamera();
    if (code) onCode(code);
  } catch (e) {
    setMessage(messageEl, e.message);
  }
}

// ---- a new document -------------------------------------------------------------------

async function cachedList(path) {
  const key = `mxfloor.list.${path}`;
  try {
    const list = await get(path);
    localStorage.setItem(key, JSON.stringify(list));
    app.online = true;
    return list;
  } catch (e) {
    const kept = localStorage.getItem(key);
    if (e.transient && kept) return JSON.parse(kept);
    throw e;
  }
}

async function showNewDoc(kind) {
  const k = Kinds[kind];
  const message = h('p', { id: 'new-message', class: 'msg' });
  const warehouse = h('select', { id: 'warehouse' }, h('option', { value: '' }, '（请选择）'));
  const fields = [h('label', { class: 'field' }, h('span', { text: k.warehouseLabel }), warehouse)];
  let partner = null;
  let partnerQ = null;
  const chosen = h('p', { id: 'partner-chosen', class: 'chosen' });
  const partners = h('div', { id: 'partners', class: 'list' });
  let cls = null;
  if (k.partnerKind) {
    partnerQ = h('input', { id: 'partner-q', type: 'search', placeholder: `输入${k.partnerLabel}编号、名称或拼音码`, autocomplete: 'off' });
    const find = async () => {
      setMessage(message, '');
      try {
        const list = await get(`/api/partners${query({ kind: k.partnerKind, q: partnerQ.value.trim() })}`);
        partners.replaceChildren(
          ...list.map((p) =>
            h(
              'button',
              {
                type: 'button',
                class: 'doc-item',
                'data-partner': p.code,
                onclick: () => {
                  partner = p;
                  chosen.textContent = `${k.partnerLabel}：${p.code} ${p.name}`;
                  partners.replaceChildren();
                },
              },
              `${p.code} ${p.name}`,
            ),
          ),
        );
        if (!list.length) setMessage(message, `没有找到符合条件的${k.partnerLabel}。`, 'info');
      } catch (e) {
        handleError(e, message);
      }
    };
    partnerQ.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') find();
    });
    fields.push(
      h('label', { class: 'field' }, h('span', { text: k.partnerLabel }), h('div', { class: 'row' }, partnerQ, button('partner-find', '查找', find))),
      chosen,
      partners,
    );
  } else {
    cls = h('select', { id: 'class' }, h('option', { value: '' }, '（全部商品）'));
    fields.push(h('label', { class: 'field' }, h('span', { text: '商品类别' }), cls));
  }
  const note = h('input', { id: 'note', type: 'text', maxlength: '100', autocomplete: 'off' });
  fields.push(h('label', { class: 'field' }, h('span', { text: '备注' }), note));
  const start = () => {
    setMessage(message, '');
    const w = warehouses.find((x) => x.code === warehouse.value);
    if (!w) return setMessage(message, k.warehouseMissing);
    if (k.partnerKind && !partner) return setMessage(message, k.partnerMissing);
    const c = cls && cls.value ? classes.find((x) => x.code === cls.value) : null;
    const d = app.outbox.start({
      kind,
      warehouse: { code: w.code, name: w.name },
      partner: partner ? { code: partner.code, name: partner.name } : null,
      cls: c ? { code: c.code, name: c.name } : null,
      note: note.value.trim(),
    });
    showDoc(d.docId);
    flush();
  };
  mount('new', h('h1', { text: `${k.title}：新建${k.bill}` }), ...fields, button('start', '开始扫描', start, 'btn big primary'), message, button('back', '返回', () => showHome(), 'btn'));
  let warehouses = [];
  let classes = [];
  try {
    warehouses = await cachedList('/api/warehouses');
    warehouse.append(...warehouses.map((w) => h('option', { value: w.code }, `${w.code} ${w.name}`)));
    if (warehouses.length === 1) warehouse.value = warehouses[0].code;
    if (cls) {
      classes = await cachedList('/api/classes');
      cls.append(...classes.map((c) => h('option', { value: c.code }, `${c.code} ${c.name}`)));
    }
  } catch (e) {
    handleError(e, message);
  }
}

// ---- one document: scanning -----------------------------------------------------------

// The lines as the user should see them: the server's lines, plus what is still on the
// phone, added to the same goods.
function displayLines(d) {
  const lines = (d.state ? d.state.lines : []).map((l) => ({ ...l, pending: '' }));
  const add = (s) => {
    let line = lines.find((l) => l.goods === s.goods);
    if (!line) {
      line = { goods: s.goods, name: s.name, spec: s.spec, unit: s.unit, qty: '', packUnit: '', packQty: '', pending: '' };
      lines.push(line);
    }
    const unit = s.packUnit || s.unit || '';
    line.pendingByUnit = line.pendingByUnit || {};
    line.pendingByUnit[unit] = addDecimal(line.pendingByUnit[unit] || '0', s.qty);
  };
  d.batches.forEach((b) => b.scans.forEach(add));
  d.queue.forEach(add);
  for (const l of lines) {
    if (l.pendingByUnit) l.pending = Object.entries(l.pendingByUnit).map(([u, q]) => `+${q}${u}`).join(' ');
  }
  return lines;
}

function lineQty(l) {
  if (!l.qty) return '';
  const base = `${l.qty}${l.unit || ''}`;
  return l.packUnit && l.packQty ? `${l.packQty}${l.packUnit}（${base}）` : base;
}

function showDoc(docId) {
  const d = app.outbox.doc(docId);
  if (!d) return showHome();
  const k = Kinds[d.kind];
  const message = h('p', { id: 'doc-message', class: 'msg' });
  const scan = h('input', {
    id: 'scan',
    type: 'text',
    inputmode: 'text',
    enterkeyhint: 'go',
    placeholder: '扫描或输入条码、编号',
    autocomplete: 'off',
    autocapitalize: 'off',
    spellcheck: 'false',
    'data-scan': '',
  });
  const qty = h('input', { id: 'qty', type: 'text', inputmode: 'decimal', value: '1', 'aria-label': '数量', autocomplete: 'off' });
  const head = h('p', { id: 'doc-head', class: 'sub' });
  const status = h('p', { id: 'pending', class: 'status' });
  const last = h('p', { id: 'last-scan', class: 'last' });
  const warnings = h('div', { id: 'warnings' });
  const problems = h('div', { id: 'problems' });
  const lines = h('table', { id: 'lines', class: 'grid' });
  const canAudit = k.auditRight && app.session.rights[k.auditRight];

  const onCode = (code) => {
    setMessage(message, '');
    code = code.trim();
    if (!code) return;
    if (d.stale) return setMessage(message, '该单据已不能再修改。');
    const q = qty.value.trim() || '1';
    if (!isQuantity(q)) {
      setMessage(message, '数量必须是大于零的数字。');
      qty.focus();
      return;
    }
    app.outbox.addScan(d, code, q);
    qty.value = '1';
    scan.value = '';
    draw();
    flush();
  };
  scan.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') onCode(scan.value);
  });

  const draw = () => {
    const s = d.state;
    head.textContent = [s && s.billCode ? `单号 ${s.billCode}` : '单号待分配', d.warehouse.name, d.partner ? d.partner.name : '', d.cls ? d.cls.name : '']
      .filter(Boolean)
      .join(' · ');
    const pending = app.outbox.pendingCount(d);
    status.textContent = pending || !d.created ? `待发送 ${pending} 条扫描${app.online ? '' : '（离线，连接恢复后自动发送）'}` : '全部已保存到服务器';
    status.className = `status ${pending || !d.created ? 'pending' : 'ok'}`;
    last.textContent = d.lastScan ? `✓ ${d.lastScan.name}  +${d.lastScan.qty}${d.lastScan.unit}` : '';
    warnings.replaceChildren(...(s && s.warnings ? s.warnings : []).map((w) => h('p', { class: 'msg warn', role: 'alert', text: w })));
    problems.replaceChildren(...d.problems.map((p) => h('p', { class: 'msg error', role: 'alert', text: p })));
    const rows = displayLines(d).map((l) =>
      h(
        'tr',
        { 'data-goods': l.goods },
        h('td', {}, h('b', { text: l.name }), h('small', { text: [l.goods, l.spec].filter(Boolean).join(' ') })),
        h('td', { class: 'num qty', text: lineQty(l) }, l.pending ? h('small', { class: 'pending', text: l.pending }) : null),
        h('td', { class: 'num side', text: d.kind === 'count' ? l.book || '' : l.stock || '' }),
      ),
    );
    const raw = d.raw.map((r) => h('tr', { class: 'raw' }, h('td', { text: r.code }), h('td', { class: 'num qty' }, h('small', { class: 'pending', text: `+${r.qty}` })), h('td', { text: '' })));
    lines.replaceChildren(
      h('thead', {}, h('tr', {}, h('th', { text: '商品' }), h('th', { text: d.kind === 'count' ? '实盘' : '数量' }), h('th', { text: k.column }))),
      h('tbody', {}, ...rows, ...raw),
    );
    // A document the server no longer takes (refused, audited or deleted meanwhile) only
    // leaves the phone.
    saveButton.textContent = d.stale ? '从手机上移除' : '保存草稿';
    updateBar();
  };

  // A flush already under way may have passed this document before its last scan.
  const sendAll = async () => {
    for (let i = 0; i < 3 && app.outbox.hasPending(d) && !d.stale; i++) {
      await flush();
      if (!app.online || !app.session) break;
    }
  };
  const save = async () => {
    setMessage(message, '');
    if (d.stale) {
      app.outbox.discard(d);
      return showHome();
    }
    await sendAll();
    if (app.outbox.hasPending(d)) {
      setMessage(message, '暂时连不上服务器：单据已保存在手机上，连接恢复后自动发送。', 'info');
      return;
    }
    const code = d.state ? d.state.billCode : '';
    app.outbox.close(d);
    showHome(`已保存为草稿${code ? `：${k.bill} ${code}` : ''}。`);
  };
  const audit = async () => {
    setMessage(message, '');
    await sendAll();
    if (app.outbox.hasPending(d)) return setMessage(message, '还有扫描没有发送到服务器，连接恢复后才能审核。');
    try {
      const state = await post(`/api/docs/${encodeURIComponent(d.docId)}/audit`);
      d.state = state;
      app.outbox.close(d);
      showHome(state.message || '审核成功。');
    } catch (e) {
      handleError(e, message);
    }
  };

  const saveButton = button('save', '保存草稿', save, 'btn big primary');
  mount(
    'doc',
    h('h1', { text: k.bill }),
    head,
    status,
    h('div', { class: 'row scanrow' }, scan, qty),
    button('camera', '摄像头扫码', () => cameraScan(onCode, message), 'btn big'),
    last,
    message,
    warnings,
    problems,
    lines,
    h(
      'div',
      { class: 'actions' },
      saveButton,
      canAudit ? button('audit', '审核', audit, 'btn big') : null,
      button('back', '返回', () => showHome(), 'btn'),
    ),
  );
  root().dataset.doc = d.docId;
  app.onScan = onCode;
  app.redraw = (changed) => {
    if (!changed || changed === d) draw();
  };
  draw();
  scan.focus();
}

// ---- start ----------------------------------------------------------------------------

async function boot() {
  installWedge(
    (code) => app.onScan(code),
    () => !!app.onScan,
  );
  window.addEventListener('online', () => flush());
  window.addEventListener('offline', () => {
    app.online = false;
    updateBar();
  });
  setInterval(() => {
    if (app.session && app.outbox && app.outbox.docs.some((d) => !d.stale && app.outbox.hasPending(d))) flush();
  }, RetryMs);
  try {
    app.info = await get('/api/info');
    document.title = `${app.info.product} · 仓库扫码`;
  } catch (e) {
    app.info = null;
  }
  try {
    const session = await get('/api/session');
    startSession(session);
  } catch (e) {
    showLogin(e instanceof ApiError && e.status === 401 ? '' : e.message);
  }
}

boot();
