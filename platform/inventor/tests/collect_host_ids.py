#!/usr/bin/env python3
"""Prints the host dispatch ids named in the add-in's description, as the C++ array that
member_table_test.cpp keeps (run once by hand, paste the output; the test never reads the text).

Usage: collect_host_ids.py <description file>...
Every 8-digit hexadecimal number in the description files of the parts that call the host, less the
object type codes and the connection cookies, which are numbers but not member ids.
"""
import pathlib
import re
import sys

NOT_MEMBER_IDS = {
    # object type codes ("Type" answers)
    0x03000200, 0x04002930, 0x040029A0, 0x04002C30, 0x04002CA0, 0x04002D30, 0x05000600, 0x050006A0,
    0x05001400, 0x050014A0, 0x05001D00, 0x05001DA0, 0x05002900, 0x05002970, 0x05009700, 0x06001B00,
    0x06002E00,
    # cookie "not connected", and -1 as an unsigned "not found"
    0xFEFEFEFE, 0xFFFFFFFF,
}


def main():
    ids = set()
    for name in sys.argv[1:]:
        text = pathlib.Path(name).read_text(encoding="utf-8")
        ids.update(int(m, 16) for m in re.findall(r"\b0x([0-9A-Fa-f]{8})\b", text))
    ids -= NOT_MEMBER_IDS
    items = [f"0x{i:08X}" for i in sorted(ids)]
    print(f"// {len(items)} ids")
    for k in range(0, len(items), 8):
        print("    " + ", ".join(items[k:k + 8]) + ",")


if __name__ == "__main__":
    main()
