// The three documents the phone makes, as one table: the bill each one becomes, what it
// asks for at the start, and the rights that open it and audit it.
export const Kinds = {
  receive: {
    title: '采购收货',
    bill: '采购入库单',
    partnerKind: 'supplier',
    partnerLabel: '供应商',
    partnerMissing: '请选择供应商。',
    warehouseLabel: '进货仓库',
    warehouseMissing: '请选择进货仓。',
    right: 'receive',
    auditRight: 'receiveAudit',
    column: '库存',
  },
  issue: {
    title: '销售拣货',
    bill: '销售出库单',
    partnerKind: 'customer',
    partnerLabel: '客户',
    partnerMissing: '请选择销售出库客户。',
    warehouseLabel: '出库仓库',
    warehouseMissing: '请选择出库仓库。',
    right: 'issue',
    auditRight: 'issueAudit',
    column: '库存',
  },
  count: {
    title: '库存盘点',
    bill: '商品盘点单',
    partnerKind: null,
    warehouseLabel: '盘点仓库',
    warehouseMissing: '请选择盘点的仓库。',
    right: 'count',
    auditRight: null,
    column: '账面',
  },
};
