// Writes tests/sheet/files/sheetjs.xls (node make-sheetjs.js sheetjs.xls biff8) and sheetjs.xlsx
// (... sheetjs.xlsx xlsx) with SheetJS (npm xlsx 0.18.5): kept as files, not run by the tests.
const XLSX = require('xlsx');
const wb = XLSX.utils.book_new();
const hidden = XLSX.utils.aoa_to_sheet([['商品编码', '商品名称'], ['X9', '旧表']]);
XLSX.utils.book_append_sheet(wb, hidden, '旧数据');
const ws = XLSX.utils.aoa_to_sheet([
  ['商品编码', '商品名称', '入库价', '出库价', '商品条码', '备注'],
  [456, '六角螺丝', 1.2, 1.8, '6901234567890', 46096],
  ['A-02', '扳手', 2.5, 5, 6901234567891, 'x'],
]);
ws['A2'].z = '000000';
ws['F2'].z = 'yyyy-mm-dd';
ws['D2'].f = 'C2*1.5';
XLSX.utils.book_append_sheet(wb, ws, '商品');
wb.Workbook = { Sheets: [{ Hidden: 1 }, { Hidden: 0 }] };
XLSX.writeFile(wb, process.argv[2], { bookType: process.argv[3], cellStyles: true });
