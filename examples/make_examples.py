#!/usr/bin/env python3
"""Turn the project's CSV data sets into data-set files, one file per class.

Each CSV starts with a line 'ROWS,COLUMNS,class names...' followed by one row
per line: the feature values, then the 0-based class index. Every class
becomes <csv stem>/<class name>.dat under this folder: the features are the
inputs and the class name is the row's one label (value 1.0), so the files
are labelled single-class data sets ready for mixing.

The text is the one the library's writer produces: values at 15 significant
digits in general notation, a bare label name for the value 1.0.

Usage: make_examples.py [CSV_DIR] [OUT_DIR]   (defaults: ../../shared/data, .)
"""
import csv
import pathlib
import sys


def format_value(text):
    return "%.15g" % float(text)


def write_class(path, rows, inputs, label):
    lines = [
        "[FormatVersion = 1.0]",
        "",
        "[DataSet]",
        "[Rows = %d]" % len(rows),
        "[Inputs = %d]" % inputs,
        "[ExpectedOutputs = Labels]",
        "[GeneratedOutputs = 0]",
        "[Error = 0]",
        "",
        "[Data]",
    ]
    for row in rows:
        lines.append("".join(format_value(v) + " " for v in row) + "  [" + label + " ] ")
    lines += ["[~Data]", "", "[~DataSet]"]
    path.write_text("\n".join(lines) + "\n", encoding="ascii")


def convert(csv_path, out_dir):
    with csv_path.open(newline="") as handle:
        reader = csv.reader(handle)
        head = next(reader)
        total, features, names = int(head[0]), int(head[1]), head[2:]
        by_class = {name: [] for name in names}
        count = 0
        for record in reader:
            if not record:
                continue
            if len(record) != features + 1:
                sys.exit("%s: row %d has %d fields, expected %d"
                         % (csv_path, count + 2, len(record), features + 1))
            by_class[names[int(record[-1])]].append(record[:-1])
            count += 1
    if count != total:
        sys.exit("%s: header says %d rows, found %d" % (csv_path, total, count))
    target = out_dir / csv_path.stem
    target.mkdir(parents=True, exist_ok=True)
    for name, rows in by_class.items():
        write_class(target / (name + ".dat"), rows, features, name)
        print("%s/%s.dat: %d rows, %d inputs" % (target, name, len(rows), features))


def main():
    here = pathlib.Path(__file__).resolve().parent
    csv_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent.parent / "shared" / "data"
    out_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else here
    sources = sorted(csv_dir.glob("*.csv"))
    if not sources:
        sys.exit("no CSV files in %s" % csv_dir)
    for csv_path in sources:
        convert(csv_path, out_dir)


if __name__ == "__main__":
    main()
