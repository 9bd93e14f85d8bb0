#!/usr/bin/env python3
"""Rewrites the relaxed multiply-adds of a linked WebAssembly module to their final encoding, in place.

Debian's emscripten (LLVM 14) emits relaxed SIMD's f64x2 multiply-adds under the proposal's early
opcodes, which today's engines reject: 0xfd 0xcf 0x01 ("f64x2.fma") and 0xfd 0xd0 0x01
("f64x2.fms"). The final instructions are f64x2.relaxed_madd, 0xfd 0x87 0x02, computing a * b + c,
and f64x2.relaxed_nmadd, 0xfd 0x88 0x02, computing -(a * b) + c: the same length, the same three
operands in the same order. Each instruction is found by LLVM's own disassembler (so that no byte
of an immediate or of data is taken for one), its bytes are checked and rewritten; the module must
then have had at least one, no other instruction of the early proposal, and node (with relaxed SIMD
on) must validate it. On any failure the file is left as it was and the exit is non-zero.

Usage: wasm-relaxed-madd.py [--objdump llvm-objdump-14] [--node node] MODULE.wasm
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

# The disassembler's name, the early encoding and the final one.
REWRITES = {
    "f64x2.fma": (bytes([0xFD, 0xCF, 0x01]), bytes([0xFD, 0x87, 0x02])),  # f64x2.relaxed_madd
    "f64x2.fms": (bytes([0xFD, 0xD0, 0x01]), bytes([0xFD, 0x88, 0x02])),  # f64x2.relaxed_nmadd
}
# The early proposal's other instructions, which nothing here may use (they have no rewrite).
OTHERS = ("f32x4.fma", "f32x4.fms")
CODE_SECTION = 10


def uleb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def code_section_start(data):
    """The file offset of the code section's contents (where the disassembler's offsets start)."""
    if data[:8] != b"\0asm\1\0\0\0":
        raise ValueError("not a WebAssembly module (version 1)")
    at = 8
    while at < len(data):
        section = data[at]
        size, body = uleb(data, at + 1)
        if section == CODE_SECTION:
            return body
        at = body + size
    raise ValueError("no code section")


def rewrite(path, objdump, node):
    data = bytearray(open(path, "rb").read())
    start = code_section_start(data)
    listing = subprocess.run([objdump, "-d", path], capture_output=True, text=True, check=True).stdout
    count = 0
    for line in listing.splitlines():
        if any(re.search(r"\s" + re.escape(name) + r"\b", line) for name in OTHERS):
            raise ValueError(f"an instruction this step has no rewrite for: {line.strip()}")
        found = re.match(r"\s*([0-9a-f]+):\s+fd [0-9a-f]{2} 01\s+(f64x2\.fm[as])\b", line)
        if not found:
            continue
        early, final = REWRITES[found.group(2)]
        at = start + int(found.group(1), 16)
        if bytes(data[at:at + 3]) != early:
            raise ValueError(f"the disassembler's {found.group(2)} at {at:#x} is not {early.hex()} in the file")
        data[at:at + 3] = final
        count += 1
    if count == 0:
        raise ValueError("no f64x2.fma nor f64x2.fms to rewrite (built without -mrelaxed-simd, or rewritten already)")
    folder = os.path.dirname(os.path.abspath(path))
    fd, scratch = tempfile.mkstemp(dir=folder, suffix=".wasm")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        check = ("const fs = require('fs');"
                 "process.exit(WebAssembly.validate(fs.readFileSync(process.argv[1])) ? 0 : 1);")
        if subprocess.run([node, "--experimental-wasm-relaxed-simd", "-e", check, scratch]).returncode != 0:
            raise ValueError("the rewritten module does not validate")
        os.replace(scratch, path)
    except BaseException:
        os.unlink(scratch)
        raise
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--objdump", default="llvm-objdump-14")
    parser.add_argument("--node", default="node")
    parser.add_argument("module")
    args = parser.parse_args()
    try:
        count = rewrite(args.module, args.objdump, args.node)
    except (OSError, ValueError, subprocess.CalledProcessError) as e:
        sys.exit(f"wasm-relaxed-madd: {args.module}: {e}")
    print(f"wasm-relaxed-madd: {os.path.basename(args.module)}: {count} relaxed multiply-adds")


if __name__ == "__main__":
    main()
