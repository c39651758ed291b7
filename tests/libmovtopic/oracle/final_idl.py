#!/usr/bin/env python3
"""Write a final-extensibility twin of the topic IDL, modules renamed Final<M>.

Cyclone DDS writes appendable types only in XCDR2. Without 8-byte members the
XCDR1 body of an appendable struct is the plain body of the same struct made
final, which Cyclone does write in XCDR1; the twin gives it that type.
With --keep-names the modules keep their names (and the types their type
names), for a program that holds only the twins."""
import os
import re
import sys


def main():
    args = sys.argv[1:]
    keep_names = "--keep-names" in args
    args = [a for a in args if a != "--keep-names"]
    idl_dir, out_dir, modules = args[0], args[1], args[2:]
    os.makedirs(out_dir, exist_ok=True)
    for m in modules:
        with open(os.path.join(idl_dir, m + ".idl")) as f:
            text = f.read()
        text = text.replace("@appendable ", "@final ")
        if not keep_names:
            for other in modules:
                text = re.sub(r"\b%s\b" % other, "Final" + other, text)
        with open(os.path.join(out_dir, ("%s.idl" if keep_names else "Final%s.idl") % m), "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
