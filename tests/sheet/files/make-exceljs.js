// Writes tests/sheet/files/exceljs.xlsx (node make-exceljs.js exceljs.xlsx) with exceljs 4.4.0:
// kept as a file, not run by the tests.
const ExcelJS = require('exceljs');
(async () => {
  const wb = new ExcelJS.Workbook();
  const old = wb.addWorksheet('旧数据', { state: 'hidden' });
  old.addRow(['商品编码', '商品名称']);
  old.addRow(['X9', '旧表']);
  const ws = wb.addWorksheet('商品');
  ws.addRow(['商品编码', '商品名称', '入库价', '出库价', '商品条码', '备注']);
  ws.addRow([456, '六角螺丝', 1.2, { formula: 'C2*1.5', result: 1.8 }, '6901234567890', new Date(Date.UTC(2026, 2, 15))]);
  ws.addRow(['A-02', { formula: '"扳"&"手"', result: '扳手' }, 2.5, { formula: 'C3*2', result: 5 }, 6901234567891, 'x']);
  ws.addRow([7, '铁丝', { formula: '1/0', result: { error: '#DIV/0!' } }, 3, '', '']);
  ws.getCell('A4').numFmt = '000000';
  ws.getCell('A2').numFmt = '000000';
  ws.getCell('F2').numFmt = 'yyyy-mm-dd';
  wb.views = [{ activeTab: 1 }];
  await wb.xlsx.writeFile(process.argv[2]);
})();
