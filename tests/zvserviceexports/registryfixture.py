#!/usr/bin/python3
# Registry tables for the export tests, made and read by python3-dbf (an
# implementation of its own of DBF tables and FoxPro memo files).
#
#   registryfixture.py make <layout.json>  -- tables as the layout lists them
#   registryfixture.py dump <table>      -- the records as JSON on stdout
#
# A layout: {"tables": [{"path": ..., "fields": "ROWID N(10,0); NCA M; ...",
#          "type": "fp" | "db3", "codepage": "cp1251" | null,
#          "records": [[...], ...]}]}
import datetime
import json
import sys

import dbf


def make(layout_path):
    with open(layout_path, encoding="utf-8") as f:
        layout = json.load(f)
    for table in layout["tables"]:
        options = {'dbf_type': table.get('type', 'fp')}
        if table.get('codepage'):
            options['codepage'] = table['codepage']
        t = dbf.Table(table['path'], table['fields'], **options)
        t.open(dbf.READ_WRITE)
        for record in table.get('records', []):
            t.append(tuple(record))
        t.close()


def plain(value):
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.isoformat()
    if isinstance(value, str):
        return value.rstrip()
    if isinstance(value, bytes):
        return value.decode('latin-1')
    return value


def dump(path):
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    names = t.field_names
    rows = []
    for record in t:
        rows.append({name.upper(): plain(record[name]) for name in names})
    t.close()
    json.dump(rows, sys.stdout, ensure_ascii=False)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        dump(sys.argv[2])
