// Handheld scanners that act as a keyboard type a whole code within a few milliseconds per
// key and end it with Enter. Where the keys land decides how they are read:
// - the scan field of a screen takes them as they come, its own Enter ends the code;
// - nowhere to type (a button, the page itself): every key up to Enter is the code, however
//   fast, since no person types into nothing;
// - any other text field (search, quantity): only a burst far faster than a person types is
//   a scan, and its characters are taken back out of that field, so a search still searches.
// Screens without a use for a code (the login) and password fields are left alone: a password
// typed fast by a keyboard or a password manager is never taken for a scan.

const MaxAverageGapMs = 40; // per key, Enter included: about 300 words a minute
const PauseMs = 150; // a longer pause starts a new burst in a text field
const IdlePauseMs = 2000; // ... and outside one
const MinLength = 4;

function isTextField(el) {
  if (!el || !el.tagName) return false;
  if (el.isContentEditable) return true;
  if (el.tagName === 'TEXTAREA') return true;
  if (el.tagName !== 'INPUT') return false;
  return !['button', 'submit', 'checkbox', 'radio', 'range', 'color', 'file', 'reset', 'image'].includes(el.type);
}

export function installWedge(onScan, takesScans) {
  let buffer = '';
  let first = 0;
  let last = -Infinity;
  let target = null;

  document.addEventListener(
    'keydown',
    (e) => {
      const now = e.timeStamp;
      const el = e.target;
      if (el && el.dataset && 'scan' in el.dataset) {
        buffer = '';
        return; // the scan field reads its own value on Enter
      }
      const inField = isTextField(el);
      if (e.key === 'Enter') {
        const burst = buffer;
        buffer = '';
        if (!takesScans() || (el && el.type === 'password')) return;
        if (burst.length < MinLength && inField) return;
        if (!burst.length) return;
        if (inField && (now - first) / burst.length > MaxAverageGapMs) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        if (inField && target === el && el.value.endsWith(burst)) {
          el.value = el.value.slice(0, el.value.length - burst.length);
          el.dispatchEvent(new Event('input', { bubbles: true }));
        }
        onScan(burst);
        return;
      }
      if (e.key.length !== 1 || e.ctrlKey || e.metaKey || e.altKey) {
        if (e.key !== 'Shift') buffer = '';
        return;
      }
      if (now - last > (inField ? PauseMs : IdlePauseMs) || el !== target) {
        buffer = '';
        first = now;
        target = el;
      }
      buffer += e.key;
      last = now;
      if (!inField) e.preventDefault(); // no page scrolling on a space in a code
    },
    true,
  );
}
