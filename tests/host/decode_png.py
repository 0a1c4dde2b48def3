"""Decodes a PNG with PIL, independently of the module, into the samples the
host's read command writes: prints the PAM tuple type, width and height, then
the samples in hex. 16-bit samples keep their high byte; palette images become
RGB."""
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
