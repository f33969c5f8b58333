#!/usr/bin/env python3
"""Rewrites numeric layers and layer masks in content JSON as names.

    scripts/name-layers.py [--check] [content dir]

Names come from the layer table of <content>/Settings/Physics.json. A layer ("layer", "debrisLayer",
"voxelLayer", ...) becomes its name; a mask ("hitLayerMask", "targetLayers", ...) becomes a list of
names, "Everything" for every layer, or {"allBut": [names]} when that is shorter. Only the numbers
are replaced, so the files keep their layout, and values already named are left alone: running it
again changes nothing. A number with an unnamed layer is reported and kept. With --check nothing is
written; the exit status is 1 when a file still holds a numeric layer or mask.
"""

import json
import pathlib
import re
import sys

LAYER_KEY = r'layer|[A-Za-z]+Layer'
MASK_KEY = r'[A-Za-z]+LayerMask|[A-Za-z]*Layers|cullingMask|aimRaycastMask'
NUMBER = r'(-?\d+)(?![\d.eE])'
LAYER = re.compile(r'"(' + LAYER_KEY + r')"(\s*:\s*)' + NUMBER)
MASK = re.compile(r'"(' + MASK_KEY + r')"(\s*:\s*)' + NUMBER)


def layer_names(content):
    settings = json.loads((content / 'Settings' / 'Physics.json').read_text())
    return {entry['index']: entry['name'] for entry in settings['layers']}


def names_of(bits, names):
    """The names of the layers in `bits`, lowest first, or None when one has no name."""
    layers = [layer for layer in range(32) if bits >> layer & 1]
    if any(layer not in names for layer in layers):
        return None
    return [names[layer] for layer in layers]


def mask_text(value, names):
    bits = value & 0xFFFFFFFF
    if bits == 0xFFFFFFFF:
        return '"Everything"'
    named = names_of(bits, names)
    excluded = names_of(~bits & 0xFFFFFFFF, names)
    if excluded is not None and (named is None or len(excluded) < len(named)):
        return json.dumps({'allBut': excluded})
    if named is not None:
        return json.dumps(named)
    return None


def convert(text, names, where, problems):
    def layer(match):
        value = int(match.group(3))
        if value not in names:
            problems.append(f'{where}: "{match.group(1)}": layer {value} has no name')
            return match.group(0)
        return f'"{match.group(1)}"{match.group(2)}"{names[value]}"'

    def mask(match):
        replacement = mask_text(int(match.group(3)), names)
        if replacement is None:
            problems.append(f'{where}: "{match.group(1)}": mask {match.group(3)} holds an unnamed layer')
            return match.group(0)
        return f'"{match.group(1)}"{match.group(2)}{replacement}'

    return MASK.sub(mask, LAYER.sub(layer, text))


def main(argv):
    check = '--check' in argv
    rest = [a for a in argv if a != '--check']
    content = pathlib.Path(rest[0] if rest else pathlib.Path(__file__).resolve().parent.parent / 'content')
    names = layer_names(content)
    problems, changed = [], []
    for path in sorted(content.rglob('*.json')):
        text = path.read_text()
        where = str(path.relative_to(content))
        new = convert(text, names, where, problems)
        if new == text:
            continue
        json.loads(new)  # never write a file that no longer parses
        changed.append(where)
        if not check:
            path.write_text(new)
    for problem in problems:
        print('name-layers: ' + problem, file=sys.stderr)
    verb = 'would rename' if check else 'renamed'
    print(f'name-layers: {verb} layers in {len(changed)} file(s)')
    for where in changed:
        print('  ' + where)
    return 1 if check and (changed or problems) else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
