#!/usr/bin/python3
"""Reference BMP decoder and encoder for the image tests, built on PIL.

  decode IN.bmp OUT.raw   writes the 256 x 288 grey pixels of IN.bmp, top row first
  encode IN.raw OUT.bmp   writes 73,728 grey bytes (top row first) as a PIL "L" BMP
"""
import sys

from PIL import Image

SIZE = (256, 288)


def decode(bmp_path, raw_path):
    with Image.open(bmp_path) as image:
        image.load()
        if image.format != "BMP" or image.size != SIZE:
            sys.exit(f"not a 256 x 288 BMP: {image.format} {image.size}")
        # Going through convert("L") applies the file's palette to the stored indexes.
        pixels = image.convert("L").tobytes()
    with open(raw_path, "wb") as out:
        out.write(pixels)
    print(f"decoded {bmp_path}: mode {image.mode}")


def encode(raw_path, bmp_path):
    with open(raw_path, "rb") as source:
        pixels = source.read()
    if len(pixels) != SIZE[0] * SIZE[1]:
        sys.exit(f"expected {SIZE[0] * SIZE[1]} bytes, got {len(pixels)}")
    Image.frombytes("L", SIZE, pixels).save(bmp_path, "BMP")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("decode", "encode"):
        sys.exit(__doc__)
    (decode if sys.argv[1] == "decode" else encode)(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
