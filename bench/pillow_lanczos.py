#!/usr/bin/python3
"""Lanczos resampling of a 1024x1024 RGBA picture to 333x333 and 1600x1600: ours (bench_pictures) beside
Pillow's Image.resize with its Lanczos filter, in one run. Usage: pillow_lanczos.py PATH/TO/bench_pictures"""
import json
import math
import subprocess
import sys
import time

from PIL import Image


def pillow_ms(size, rounds=20):
    w = h = 1024
    data = bytearray(w * h * 4)
    for y in range(h):
        for x in range(w):
            i = (y * w + x) * 4
            dx, dy = x - w / 2, y - h / 2
            data[i:i + 4] = bytes((x * 255 // w, y * 255 // h, (x ^ y) & 0xFF,
                                   255 if dx * dx + dy * dy < (w / 2) ** 2 else (x * 7 + y * 3) & 0xFF))
    im = Image.frombytes('RGBA', (w, h), bytes(data))
    best = math.inf
    for _ in range(rounds):
        t = time.perf_counter()
        im.resize((size, size), Image.LANCZOS)
        best = min(best, time.perf_counter() - t)
    return best * 1000


def ours_ms():
    out = subprocess.run([sys.argv[1], '--benchmark_filter=BM_LanczosOurs', '--benchmark_format=json',
                          '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'],
                         check=True, capture_output=True, text=True).stdout
    result = {}
    for b in json.loads(out)['benchmarks']:
        if b.get('aggregate_name') == 'median':
            result[int(b['run_name'].split('/')[1])] = b['real_time']
    return result


ours = ours_ms()
for size in (333, 1600):
    theirs = pillow_ms(size)
    print(f'1024x1024 -> {size}x{size}: ours {ours[size]:.2f} ms, Pillow {theirs:.2f} ms, '
          f'ratio {ours[size] / theirs:.2f} (target <= 1.5)')
