// Quantities travel as decimal strings; the phone only adds them up for display and never
// rounds through binary floating point.

const Pattern = /^\d{1,12}(\.\d{1,6})?$/;

export function isQuantity(text) {
  return Pattern.test(text) && /[1-9]/.test(text);
}

function split(text) {
  const [int, frac = ''] = String(text).split('.');
  return { int, frac };
}

export function addDecimal(a, b) {
  const x = split(a || '0');
  const y = split(b || '0');
  const scale = Math.max(x.frac.length, y.frac.length);
  const big = (p) => BigInt(p.int + p.frac.padEnd(scale, '0'));
  let sum = (big(x) + big(y)).toString();
  if (scale === 0) return sum;
  sum = sum.padStart(scale + 1, '0');
  let frac = sum.slice(sum.length - scale).replace(/0+$/, '');
  const int = sum.slice(0, sum.length - scale);
  return frac ? `${int}.${frac}` : int;
}
