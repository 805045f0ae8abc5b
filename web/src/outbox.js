// The phone's own copy of every open document: what the server last answered, and the
// scans it has not confirmed yet. Everything lives in localStorage so that a Wi-Fi dead
// zone, a closed tab or a flat battery loses nothing. Scans go out in batches; a batch
// gets its id before its first sending and keeps it, so the server applies it once however
// often the phone has to repeat it.
import { ApiError, get, post, query } from './api.js';

const MaxScansPerBatch = 500;

export function newId() {
  if (globalThis.crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const b = new Uint8Array(16);
  crypto.getRandomValues(b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export class Outbox {
  constructor(scope, onChange) {
    this.key = `mxfloor.docs.${scope}`;
    this.onChange = onChange;
    this.running = null;
    this.docs = this.load();
  }

  load() {
    try {
      const docs = JSON.parse(localStorage.getItem(this.key) || '[]');
      return Array.isArray(docs) ? docs : [];
    } catch (e) {
      return [];
    }
  }

  save() {
    localStorage.setItem(this.key, JSON.stringify(this.docs));
  }

  doc(docId) {
    return this.docs.find((d) => d.docId === docId) || null;
  }

  open() {
    return this.docs.filter((d) => !d.closed);
  }

  // Scans the server has not confirmed yet (unknown codes included).
  pendingCount(d) {
    return d.raw.length + d.queue.length + d.batches.reduce((n, b) => n + b.scans.length, 0);
  }

  hasPending(d) {
    return !d.created || this.pendingCount(d) > 0;
  }

  start({ kind, warehouse, partner, cls, note }) {
    const d = {
      docId: newId(),
      kind,
      warehouse,
      partner: partner || null,
      cls: cls || null,
      note: note || '',
      created: false,
      state: null,
      raw: [],
      queue: [],
      batches: [],
      problems: [],
      closed: false,
      message: '',
    };
    this.docs.push(d);
    this.save();
    return d;
  }

  // A scanned or typed code with its quantity; it is looked up and sent by flush().
  addScan(d, code, qty) {
    d.raw.push({ id: newId(), code, qty });
    this.save();
  }

  close(d) {
    d.closed = true;
    this.save();
    // Closed documents the server holds completely are of no further use on the phone.
    this.docs = this.docs.filter((x) => !x.closed || this.hasPending(x));
    this.save();
  }

  discard(d) {
    this.docs = this.docs.filter((x) => x !== d);
    this.save();
  }

  // Sends everything pending, one run at a time. Resolves with the first error that stops
  // it (network, session), or null when all went out.
  flush() {
    if (!this.running) {
      this.running = this.flushAll().finally(() => {
        this.running = null;
      });
    }
    return this.running;
  }

  async flushAll() {
    for (const d of this.docs) {
      if (d.stale || !this.hasPending(d)) continue;
      try {
        await this.flushDoc(d);
      } catch (e) {
        if (e.transient || (e instanceof ApiError && e.status === 401)) {
          this.onChange(d, e);
          return e;
        }
        this.onChange(d, e);
      }
    }
    return null;
  }

  accept(d, state) {
    d.state = state;
    this.save();
    this.onChange(d, null);
  }

  // A refusal that no repetition will change: the scans are taken off the phone and the
  // reason stays in view.
  refuse(d, what, e) {
    d.problems.push(`${what}：${e.message}`);
    if (e.status === 409 || e.status === 410) d.stale = true;
    this.save();
  }

  async flushDoc(d) {
    if (!d.created) {
      const body = { docId: d.docId, kind: d.kind, warehouse: d.warehouse.code, note: d.note };
      if (d.partner) body.partner = d.partner.code;
      if (d.cls) body.class = d.cls.code;
      let state;
      try {
        state = await post('/api/docs', body);
      } catch (e) {
        if (e instanceof ApiError && !e.transient && e.status !== 401) {
          // The document was refused as a whole (no right, bad warehouse): nothing of it can go.
          d.problems.push(e.message);
          d.refused = true;
          d.stale = true;
          d.raw = [];
          d.queue = [];
          d.batches = [];
          this.save();
        }
        throw e;
      }
      d.created = true;
      this.accept(d, state);
    }
    while (d.raw.length) {
      const r = d.raw[0];
      let found;
      try {
        found = await get(`/api/goods/scan${query({ code: r.code, warehouse: d.warehouse.code })}`);
      } catch (e) {
        if (e instanceof ApiError && (e.status === 404 || e.status === 400)) {
          d.raw.shift();
          this.refuse(d, r.code, e);
          this.onChange(d, e);
          continue;
        }
        throw e;
      }
      d.raw.shift();
      const g = found.goods;
      d.queue.push({
        goods: g.code,
        name: g.name,
        spec: g.spec || '',
        unit: g.unit || '',
        qty: r.qty,
        packUnit: found.pack ? found.pack.unit : '',
      });
      d.lastScan = { name: g.name, qty: r.qty, unit: found.pack ? found.pack.unit : g.unit || '' };
      this.save();
      this.onChange(d, null);
    }
    if (d.queue.length) {
      while (d.queue.length) {
        d.batches.push({ batchId: newId(), scans: d.queue.splice(0, MaxScansPerBatch) });
      }
      this.save();
    }
    while (d.batches.length) {
      const b = d.batches[0];
      const scans = b.scans.map((s) => ({ goods: s.goods, qty: s.qty, unit: s.packUnit }));
      let state;
      try {
        state = await post(`/api/docs/${encodeURIComponent(d.docId)}/batches`, { batchId: b.batchId, scans });
      } catch (e) {
        if (e instanceof ApiError && e.status === 400 && b.scans.length > 1) {
          // The server takes a batch whole or not at all: one bad scan (goods stopped, not
          // in this stock-take) must not cost the others. Nothing of it was stored, so its
          // scans go again one by one, each under a new id.
          d.batches.splice(0, 1, ...b.scans.map((scan) => ({ batchId: newId(), scans: [scan] })));
          this.save();
          continue;
        }
        if (e instanceof ApiError && !e.transient && e.status !== 401) {
          d.batches.shift();
          const names = b.scans.map((s) => `${s.name} ${s.qty}${s.packUnit || s.unit}`).join('、');
          this.refuse(d, names, e);
          this.onChange(d, e);
          if (d.stale) return;
          continue;
        }
        throw e;
      }
      d.batches.shift();
      this.accept(d, state);
    }
  }
}
