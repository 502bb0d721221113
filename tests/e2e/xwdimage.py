#!/usr/bin/env python3
"""Reads an X window dump (xwd -root) of a TrueColor screen.

  xwdimage.py colours DUMP [X Y W H]   prints the number of distinct colours
  xwdimage.py png DUMP OUT [X Y W H]   writes the picture (or a part) as PNG
  xwdimage.py targets DUMP X Y W H     prints the count and the bounding box
                                       (x0 y0 x1 y1, relative to the part) of
                                       the targets' jelly-purple pixels

Standard library only: the screenshots of the end-to-end test need nothing
beyond the X server's own tools.
"""

import struct
import sys
import zlib


class Dump:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 100:
            raise ValueError(f"{path}: too short for a window dump")
        fields = struct.unpack(">25I", data[:100])
        (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
         _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
         _bits_per_rgb, _entries, ncolors) = fields[:20]
        if version != 7 or pixmap_format != 2:
            raise ValueError(f"{path}: not a version 7 ZPixmap dump")
        if bits_per_pixel not in (24, 32):
            raise ValueError(f"{path}: {bits_per_pixel} bits per pixel, only 24 and 32 are read")
        self.width, self.height = width, height
        self.bytes_per_pixel = bits_per_pixel // 8
        self.bytes_per_line = bytes_per_line
        self.little = byte_order == 0
        self.masks = (red_mask, green_mask, blue_mask)
        start = header_size + ncolors * 12
        self.pixels = data[start:start + bytes_per_line * height]
        if len(self.pixels) < bytes_per_line * height:
            raise ValueError(f"{path}: the pixels are cut short")

    def clip(self, box):
        if box is None:
            return 0, 0, self.width, self.height
        x, y, w, h = box
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            raise ValueError("the part lies outside the screen")
        return x0, y0, x1 - x0, y1 - y0

    def rows(self, box=None):
        """Yields each row of the part as bytes of R, G, B."""
        x, y, w, h = self.clip(box)
        bpp = self.bytes_per_pixel
        shifts = [(m & -m).bit_length() - 1 for m in self.masks]
        order = "little" if self.little else "big"
        # The usual layout (8-bit channels at 16, 8, 0) is sliced directly.
        plain = self.masks == (0xFF0000, 0xFF00, 0xFF) and self.little
        for row in range(y, y + h):
            line = self.pixels[row * self.bytes_per_line + x * bpp:row * self.bytes_per_line + (x + w) * bpp]
            if plain:
                out = bytearray(w * 3)
                out[0::3] = line[2::bpp]
                out[1::3] = line[1::bpp]
                out[2::3] = line[0::bpp]
                yield bytes(out)
                continue
            out = bytearray()
            for i in range(0, len(line), bpp):
                v = int.from_bytes(line[i:i + bpp], order)
                for mask, shift in zip(self.masks, shifts):
                    c = (v & mask) >> shift
                    top = mask >> shift
                    out.append(c * 255 // top if top else 0)
            yield bytes(out)


def count_colours(dump, box):
    seen = set()
    for row in dump.rows(box):
        for i in range(0, len(row), 3):
            seen.add(row[i:i + 3])
    return len(seen)


def is_target_purple(r, g, b):
    # The targets' jelly: blue over red over green, far apart; no sky,
    # glass, wood, stone, grass or water colour is so.
    return b >= 120 and r >= 70 and r - g >= 30 and b - r >= 20


def target_box(dump, box):
    x, y, w, h = dump.clip(box)
    count, x0, y0, x1, y1 = 0, w, h, -1, -1
    for j, row in enumerate(dump.rows((x, y, w, h))):
        for i in range(0, len(row), 3):
            if is_target_purple(row[i], row[i + 1], row[i + 2]):
                count += 1
                px = i // 3
                x0, x1 = min(x0, px), max(x1, px)
                y0, y1 = min(y0, j), max(y1, j)
    return count, x0, y0, x1, y1


def write_png(dump, out, box):
    x, y, w, h = dump.clip(box)
    raw = b"".join(b"\x00" + row for row in dump.rows((x, y, w, h)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


def main(argv):
    try:
        if len(argv) >= 2 and argv[0] == "colours" and len(argv) in (2, 6):
            box = tuple(int(v) for v in argv[2:6]) if len(argv) == 6 else None
            print(count_colours(Dump(argv[1]), box))
            return 0
        if len(argv) == 6 and argv[0] == "targets":
            print(*target_box(Dump(argv[1]), tuple(int(v) for v in argv[2:6])))
            return 0
        if len(argv) >= 3 and argv[0] == "png" and len(argv) in (3, 7):
            box = tuple(int(v) for v in argv[3:7]) if len(argv) == 7 else None
            write_png(Dump(argv[1]), argv[2], box)
            return 0
    except (OSError, ValueError) as e:
        print(f"xwdimage: {e}", file=sys.stderr)
        return 1
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
