#!/usr/bin/python3
"""Makes the import fixtures of tests/data/imports with programs other than ours:
openpyxl for .xlsx and xlwt for .xls (Debian: python3-openpyxl, python3-xlwt).

The files are committed; run this again only to change them:
    /usr/bin/python3 scripts/make-import-fixtures.py
"""

import os

import openpyxl
import xlwt

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "imports")

PRODUCT_TITLES = ["货号", "商品名称", "型号规格", "商品单位", "入库单价", "成本单价", "销售单价",
                  "初始库存", "所属分类", "商品条码", "备用1", "备用2", "备注"]
# Numbers stay numbers (13-digit bar codes among them), "000123" is a text cell, None an
# empty cell; an empty row, a row without a name, a word in a price and a repeated number.
PRODUCT_ROWS = [
    ["000123", "进口咖啡", "250g", "袋", 30, 28.5, 45, 12, "饮料", 6901234567892, "", "", "进口"],
    ["A-002", "绿茶礼盒", "6罐", "盒", 50, 48, 88, 5, "礼品", 6901234567908, "", "", ""],
    [],
    ["A-003", "手工皂", "100g", "块", 5, 4.5, "十元", 20, "日用品", None, "", "", ""],
    ["A-009", "   ", "", "", 1, 1, 1, 1, "", None, "", "", ""],
    ["A-002", "绿茶散装", "500g", "袋", 20, 19, 35, 8.5, "饮料", 6901234567915, "", "", ""],
]

PEOPLE_TITLES = ["名称", "联系人", "电话", "地址", "备注", "其它", "所属分类"]
PEOPLE_ROWS = [
    ["东方百货", "刘经理", "0571-87001234", "杭州市下城区中山北路1号", "月结", "", "批发客户"],
    [None, "无名", "13500135000", "", "", "", ""],
    ["西湖茶庄", "陈老板", 13800138000, "杭州市西湖区龙井路8号", "", "", ""],
    [],
    ["  ", "空白名", "", "", "", "", ""],
    ["南山超市", "", "", "", "", "", "零售客户"],
]


def write_xlsx(path, titles, rows):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Sheet1"
    sheet.append(titles)
    for r, row in enumerate(rows, start=2):
        for c, value in enumerate(row, start=1):
            if value is None:
                continue
            cell = sheet.cell(row=r, column=c, value=value)
            if isinstance(value, str) and value.isdigit():
                cell.number_format = "@"
    book.save(path)


def write_xls(path, titles, rows):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    text = xlwt.easyxf(num_format_str="@")
    for c, title in enumerate(titles):
        sheet.write(0, c, title)
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, str) and value.isdigit():
                sheet.write(r, c, value, text)
            else:
                sheet.write(r, c, value)
    book.save(path)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, titles, rows in (("products", PRODUCT_TITLES, PRODUCT_ROWS),
                               ("people", PEOPLE_TITLES, PEOPLE_ROWS)):
        write_xlsx(os.path.join(OUT, name + ".xlsx"), titles, rows)
        write_xls(os.path.join(OUT, name + ".xls"), titles, rows)


if __name__ == "__main__":
    main()
