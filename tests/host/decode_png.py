"""Decodes a PNG with PIL, independently of the module, into the samples the
host's read command writes: prints the PAM tuple type, width and height, then
the samples in hex. 16-bit samples keep their high byte; 2- and 4-bit grey is
shifted, not scaled; palette images become RGB."""
import sys

from PIL import Image

path = sys.argv[1]
with open(path, "rb") as f:
    header = f.read(26)
depth, color_type = header[24], header[25]
image = Image.open(path)
image.load()

if color_type == 0 and depth == 1:
    kind = "BLACKANDWHITE"
    samples = bytes(1 if v else 0 for v in image.getdata())
elif color_type == 0:
    kind = "GRAYSCALE"
    if depth == 16:
        samples = bytes(v >> 8 for v in image.getdata())
    elif depth in (2, 4):
        top = (1 << depth) - 1
        samples = bytes((v * top // 255) << (8 - depth) for v in image.getdata())
    else:
        samples = image.tobytes()
elif color_type in (2, 3):
    kind = "RGB"
    samples = image.convert("RGB").tobytes()
elif color_type == 4:
    kind = "GRAYSCALE_ALPHA"
    samples = image.convert("LA").tobytes()
else:
    kind = "RGB_ALPHA"
    samples = image.convert("RGBA").tobytes()

print(kind, image.width, image.height)
print(samples.hex())
