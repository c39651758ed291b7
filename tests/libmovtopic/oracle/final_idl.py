#!/usr/bin/env python3
"""Write a final-extensibility twin of the topic IDL, modules renamed Final<M>.

Cyclone DDS writes appendable types only in XCDR2. Without 8-byte members the
XCDR1 body of an appendable struct is the plain body of the same struct made
final, which Cyclone does write in XCDR1; the twin gives it that type."""
import os
import re
import sys


def main():
    idl_dir, out_dir, modules = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    for m in modules:
        with open(os.path.join(idl_dir, m + ".idl")) as f:
            text = f.read()
        text = text.replace("@appendable ", "@final ")
        for other in modules:
            text = re.sub(r"\b%s\b" % other, "Final" + other, text)
        with open(os.path.join(out_dir, "Final%s.idl" % m), "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
