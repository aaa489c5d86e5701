#!/usr/bin/env python3
"""The scan of outside readers run on fixtures/readers: every ungated reader
of ungated.cpp is named (whatever its comment says of who wrote the text),
the guarded ones of gated.cpp pass, and an exception passes only when it is
of a known kind that fits its reader and still matches one.
Usage: outside_readers_selftest.py"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import outside_readers  # noqa: E402

ROOT = os.path.join(HERE, "fixtures")
LITERAL = 'return document->setContent(QStringLiteral("<gui version=\\"0.1\\"/>"));'


def check(name, failures, expected):
    if sorted(failures) != sorted(expected):
        print(f"{name}: got")
        for failure in failures:
            print("  " + failure)
        print("expected")
        for failure in expected:
            print("  " + failure)
        return False
    return True


def main():
    ok = True
    ungated = "readers/ungated.cpp"
    literal_exception = [("readers/gated.cpp", LITERAL, "literal", "the default form")]
    failures, sites = outside_readers.scan(ROOT, literal_exception)
    ok &= check("ungated readers", failures, [
        f"{ungated}:13: xml reader without its guard: return document->setContent(text);",
        f"{ungated}:18: xml reader without its guard: QXmlStreamReader reader(bytes);",
        f"{ungated}:26: xml reader without its guard: auto reader = std::make_unique<QXmlStreamReader>(bytes);",
        f"{ungated}:35: stream reader without its guard: QDataStream stream(bytes);",
        f"{ungated}:43: image reader without its guard: return QImage::fromData(bytes);",
    ])
    ok &= sites == 9

    # An exception by who wrote the text, one whose kind does not fit its
    # reader and one that matches no reader are failures of their own.
    row = "return document->setContent(text);"
    failures, _ = outside_readers.scan(ROOT, literal_exception + [
        (ungated, row, "own file", "a journal row the platform wrote"),
        (ungated, "QXmlStreamReader reader(bytes);", "literal", "said to read a literal"),
        (ungated, "QDataStream stream(bytes);", "strings", "strings of a drag"),
        (ungated, "QXmlStreamReader gone(bytes);", "handed on", "a reader that is no more"),
    ])
    ok &= check("exceptions", [f for f in failures if "without its guard" not in f], [
        f"{ungated}: exception of no known kind (own file): {row}",
        f"{ungated}: a literal exception reads no literal: QXmlStreamReader reader(bytes);",
        f"{ungated}: allowed reader no longer found: QXmlStreamReader gone(bytes);",
    ])
    print("the scan finds its fixtures' faults" if ok else "the scan misses a fault of its fixtures")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
