// Handheld scanners that act as a keyboard type a whole code within a few milliseconds per
// key and end it with Enter. A person types far slower. A burst ending in Enter is taken as
// a scan wherever the focus is (its characters are taken back out of the field they fell
// into); slow typing stays ordinary typing, so a search field still searches.

const MaxGapMs = 35;
const MinLength = 4;

export function installWedge(onScan) {
  let buffer = '';
  let last = -Infinity;
  let target = null;

  document.addEventListener(
    'keydown',
    (e) => {
      const now = e.timeStamp;
      if (e.key === 'Enter') {
        const burst = buffer;
        const fast = now - last <= MaxGapMs * 2;
        buffer = '';
        if (burst.length < MinLength || !fast) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        const field = target;
        if (field && typeof field.value === 'string' && field.value.endsWith(burst)) {
          field.value = field.value.slice(0, field.value.length - burst.length);
          field.dispatchEvent(new Event('input', { bubbles: true }));
        }
        onScan(burst);
        return;
      }
      if (e.key.length !== 1 || e.ctrlKey || e.metaKey || e.altKey) {
        if (e.key !== 'Shift') buffer = '';
        return;
      }
      if (now - last > MaxGapMs) {
        buffer = '';
        target = e.target;
      }
      buffer += e.key;
      last = now;
    },
    true,
  );
}
