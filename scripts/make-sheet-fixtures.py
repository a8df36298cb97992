#!/usr/bin/python3
"""Makes the spreadsheet fixtures of tests/data/sheets with programs other than ours:
openpyxl for .xlsx and xlwt for .xls (Debian: python3-openpyxl, python3-xlwt).

The files are committed; run this again only to change them:
    /usr/bin/python3 scripts/make-sheet-fixtures.py
"""

import datetime
import os

import openpyxl
import xlwt
from openpyxl.utils.datetime import CALENDAR_MAC_1904

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "sheets")

# More than 8,224 bytes in UTF-16, so that .xls writers continue it in a second record.
LONG_TEXT = ("货号商品名称型号规格" * 421)[:4210]

# (label, value, number format); None as a label leaves the whole row empty.
FORMAT_ROWS = [
    ("条码", 6901234567890, "General"),
    ("小数", 12.5, "General"),
    ("两位小数", 12.5, "0.00"),
    ("补零", 123, "000000"),
    ("千分位", 1234567.891, "#,##0.00"),
    ("百分比", 0.125, "0.0%"),
    ("日期", datetime.datetime(2024, 3, 5), "yyyy-mm-dd"),
    ("中文日期", datetime.datetime(2024, 3, 5), 'yyyy"年"m"月"d"日"'),
    ("日期时间", datetime.datetime(2024, 3, 5, 14, 30, 15), "yyyy-mm-dd hh:mm:ss"),
    ("负数", -3.5, "0.00;(0.00)"),
    ("布尔", True, "General"),
    ("文本", "中文文本", "General"),
    ("文本数字", "000123", "@"),
    (None, None, None),
    ("整数", 42, "General"),
    ("长文本", LONG_TEXT, "General"),
]

PRODUCT_TITLES = ["货号", "商品名称", "型号规格", "商品单位", "入库单价", "成本单价", "销售单价",
                  "初始库存", "所属分类", "商品条码", "备用1", "备用2", "备注"]
PRODUCT_ROWS = [
    ["A001", "矿泉水", "550ml", "瓶", 1.2, 1.1, 2, 100, "饮料", 6901234567890, "", "", "整箱24瓶"],
    ["A002", "方便面", "红烧牛肉", "袋", 2.35, 2.3, 3.5, 0, "食品", "6920152400012", "", "", ""],
]


def xlsx_sheet(ws, rows):
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row, start=1):
            if value is not None and value != "":
                ws.cell(row=r, column=c, value=value)


def make_xlsx_formats():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "格式"
    ws.append(["说明", "值"])
    for label, value, fmt in FORMAT_ROWS:
        if label is None:
            ws.append([])
            continue
        ws.append([label, value])
        ws.cell(row=ws.max_row, column=2).number_format = fmt
    wb.create_sheet("第二页").append(["不读这一页"])
    wb.save(os.path.join(OUT, "formats.xlsx"))


def make_xls_formats():
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("格式")
    ws.write(0, 0, "说明")
    ws.write(0, 1, "值")
    for r, (label, value, fmt) in enumerate(FORMAT_ROWS, start=1):
        if label is None:
            continue
        ws.write(r, 0, label)
        ws.write(r, 1, value, xlwt.easyxf(num_format_str=fmt))
    wb.add_sheet("第二页").write(0, 0, "不读这一页")
    wb.save(os.path.join(OUT, "formats.xls"))


def make_date1904():
    day = datetime.datetime(2024, 3, 5)
    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.append(["日期"])
    ws.append([day])
    ws.cell(row=2, column=1).number_format = "yyyy-mm-dd"
    wb.save(os.path.join(OUT, "date1904.xlsx"))

    wb = xlwt.Workbook(encoding="utf-8")
    wb.dates_1904 = True
    ws = wb.add_sheet("Sheet1")
    ws.write(0, 0, "日期")
    ws.write(1, 0, day, xlwt.easyxf(num_format_str="yyyy-mm-dd"))
    wb.save(os.path.join(OUT, "date1904.xls"))


def make_products():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "商品资料"
    xlsx_sheet(ws, [PRODUCT_TITLES] + PRODUCT_ROWS)
    wb.save(os.path.join(OUT, "products.xlsx"))

    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("商品资料")
    for r, row in enumerate([PRODUCT_TITLES] + PRODUCT_ROWS):
        for c, value in enumerate(row):
            if value != "":
                ws.write(r, c, value)
    wb.save(os.path.join(OUT, "products.xls"))


def make_title_only():
    wb = openpyxl.Workbook()
    xlsx_sheet(wb.active, [PRODUCT_TITLES])
    wb.save(os.path.join(OUT, "titleonly.xlsx"))

    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    for c, title in enumerate(PRODUCT_TITLES):
        ws.write(0, c, title)
    wb.save(os.path.join(OUT, "titleonly.xls"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_xlsx_formats()
    make_xls_formats()
    make_date1904()
    make_products()
    make_title_only()
