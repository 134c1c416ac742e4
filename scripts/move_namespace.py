#!/usr/bin/env python3
"""Move one folder's flat `zix` code into zix::NS and fix callers.
usage: scripts/move_namespace.py NS FILE... (the folder's files: headers and sources)
       the test files to move along are given after '--tests'."""
import json, os, re, subprocess, sys  # needs universal-ctags

root = subprocess.run(['git', 'rev-parse', '--show-toplevel'], capture_output=True, text=True).stdout.strip()
os.chdir(root)
args = sys.argv[1:]
ns = args[0]
rest = args[1:]
if '--tests' in rest:
    i = rest.index('--tests'); own = rest[:i]; tests = rest[i+1:]
else:
    own = rest; tests = []
ownset = set(own) | set(tests)
headers = [f for f in sorted(ownset) if f.endswith('.h')]

KINDS = {'function', 'prototype', 'class', 'struct', 'union', 'enum', 'typedef', 'variable', 'externvar', 'enumerator', 'alias'}

def tags(files, kinds='+px'):
    out = subprocess.run(['ctags', '--output-format=json', '--c++-kinds=' + kinds, '--fields=+sKSZ', '--language-force=c++', '-f', '-'] + files,
                         capture_output=True, text=True).stdout
    return [json.loads(l) for l in out.splitlines() if l.startswith('{')]

def flatNames(files):
    names = set()
    for t in tags(files):
        kind = t.get('kind')
        if kind not in KINDS: continue
        scope = t.get('scope'); sk = t.get('scopeKind')
        if kind == 'enumerator':
            # unscoped enums only, at namespace zix scope
            pat = t.get('pattern', '')
            if 'enum class' in pat or 'enum struct' in pat: continue
            if scope is None: continue
            parts = scope.split('::')
            if not (len(parts) <= 3 and (len(parts) == 1 or parts[0] == 'zix')): continue
            if len(parts) == 3 and parts[1] != ns: continue
            names.add(t['name']); continue
        if scope is None or (sk == 'namespace' and scope in ('zix', 'zix::' + ns)):
            if t['name'].startswith('operator') or t['name'].startswith('~'): continue
            names.add(t['name'])
    return names

names = flatNames(headers)
names.discard('zix')
print(f'{len(names)} names', file=sys.stderr)

def strip(text):
    """Comments, string and char literals replaced by blanks (same length)."""
    out = list(text); i = 0; n = len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i); j = n if j < 0 else j
            for k in range(i, j): out[k] = ' '
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2); j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != '\n': out[k] = ' '
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i-1].isalnum() or text[i-1] == '_')):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if not m: i += 1; continue
            end = ')' + m.group(1) + '"'
            j = text.find(end, i + m.end()); j = n if j < 0 else j + len(end)
            for k in range(i, j):
                if out[k] != '\n': out[k] = ' '
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i-1].isalnum())):
            q = c; j = i + 1
            while j < n and text[j] != q:
                if text[j] == '\\': j += 1
                if text[j] == '\n': break
                j += 1
            for k in range(i + 1, min(j, n)): out[k] = ' '
            i = j + 1
        elif text.startswith('#include', i):
            j = text.find('\n', i); j = n if j < 0 else j
            for k in range(i, j): out[k] = ' '
            i = j
        else:
            i += 1
    return ''.join(out)

tok = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')

def uses(text):
    """(position, name, qualifier) of each name of the folder in code."""
    s = strip(text)
    res = []
    for m in tok.finditer(s):
        w = m.group(0)
        if w not in names: continue
        b = m.start()
        pre = s[:b].rstrip()
        if pre.endswith('.') or pre.endswith('->'): continue
        if pre.endswith('::'):
            # qualified: zix:: or ::zix:: only
            q = re.search(r'((?:::)?\s*zix\s*::)$', pre)
            if q and not re.search(r'[A-Za-z0-9_]\s*::\s*zix\s*::$', pre):
                res.append((b, w, 'zix'))
            continue
        res.append((b, w, None))
    return res

def allFiles():
    out = subprocess.run(['git', 'ls-files', '*.h', '*.cpp', '*.hpp', '*.cc'], capture_output=True, text=True).stdout.split()
    return out

incl = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

def reachers(files):
    """The files that include one of the folder's headers, directly or through other headers."""
    direct = {}
    for f in files:
        try:
            # "x.h" beside the file, or from the root
            direct[f] = set(os.path.normpath(os.path.join(os.path.dirname(f), h))
                            if os.path.exists(os.path.join(os.path.dirname(f), h)) else h
                            for h in incl.findall(open(f).read()))
        except OSError:
            direct[f] = set()
    reach = set(headers)
    grew = True
    while grew:
        grew = False
        for f, inc in direct.items():
            if f not in reach and inc & reach:
                reach.add(f); grew = True
    return reach, direct

def seenHeaders(f, direct):
    """The folder's headers that file f includes, directly or through other headers."""
    seen = set(); todo = [f]
    while todo:
        g = todo.pop()
        for h in direct.get(g, ()):
            if h not in seen:
                seen.add(h); todo.append(h)
    return seen & set(headers)

headerNames = {h: flatNames([h]) - {'zix'} for h in headers}

changed = []
# 1. the folder's own files (and its tests): flat zix -> zix::ns
for f in sorted(ownset):
    t = open(f).read(); o = t
    t = re.sub(r'^namespace zix \{$', 'namespace zix::%s {' % ns, t, flags=re.M)
    t = re.sub(r'^\}  // namespace zix$', '}  // namespace zix::%s' % ns, t, flags=re.M)
    # a nested `namespace ns {` directly inside the moved code disappears
    lines = t.split('\n'); outl = []; depth = None; skipClose = []
    i = 0
    while i < len(lines):
        L = lines[i]
        if re.match(r'^namespace %s \{\s*(//.*)?$' % ns, L):
            skipClose.append(True); i += 1
            # drop a blank line that follows
            continue
        if skipClose and re.match(r'^\}\s*// namespace %s\s*$' % ns, L):
            skipClose.pop(); i += 1; continue
        outl.append(L); i += 1
    t = '\n'.join(outl)
    t = re.sub(r'\bzix::([A-Za-z_]\w*)\b', lambda m: 'zix::%s::%s' % (ns, m.group(1)) if m.group(1) in names else m.group(0), t)
    if 'using namespace zix::%s;' % ns not in t:
      t = re.sub(r'^using namespace zix;$', 'using namespace zix;\nusing namespace zix::%s;' % ns, t, count=1, flags=re.M)
    if t != o:
        open(f, 'w').write(t); changed.append(f)

# 2. everyone else
files = allFiles()
reach, direct = reachers(files)
# names the folder shares with other folders' headers: a caller in the flat
# namespace would find the other one first; these need a look by hand
others = [f for f in files if f.endswith('.h') and f not in ownset]
clash = names & flatNames(others)
if clash:
    print('names also declared elsewhere: ' + ' '.join(sorted(clash)), file=sys.stderr)
for f in files:
    if f in ownset: continue
    if f.startswith('build'): continue
    text = open(f).read()
    # a forward declaration (`struct SpaceGroup;`) stands for the header
    fwd = set(m.group(2) for m in re.finditer(r'^(class|struct) ([A-Za-z_]\w*);$', text, flags=re.M)) & names
    if f not in reach and not fwd: continue
    # only the names the file can see through its includes: a parameter
    # `listing` of a file that never includes the section toolkit stays as it is
    visible = set().union(fwd, *[headerNames[h] for h in seenHeaders(f, direct)])
    us = [u for u in uses(text) if u[1] in visible]
    if not us: continue
    edits = []
    usedNames = []
    isHeader = f.endswith('.h') or f.endswith('.hpp')
    inZix = re.search(r'^\s*namespace zix\b', text, flags=re.M) is not None
    hq = ns + '::' if inZix else 'zix::' + ns + '::'
    # a header leaves alone every name it declares itself at any scope (members,
    # parameters, locals): a member `listing()` must not become `ns::listing()`
    own = set(t['name'] for t in tags([f], '+pxlz')) if isHeader else set(t['name'] for t in tags([f]))
    for b, w, q in us:
        if q == 'zix':
            edits.append((b, b, ns + '::'))
        elif isHeader:
            if w in own: continue
            edits.append((b, b, hq))
        else:
            if w in own: continue
            if w not in usedNames: usedNames.append(w)
    for m in re.finditer(r'^(class|struct) ([A-Za-z_]\w*);$', text, flags=re.M):
        if m.group(2) not in names: continue
        edits = [x for x in edits if x[0] != m.start(2)]
        if not text[:m.start()].rstrip().endswith('namespace %s {' % ns):
            edits.append((m.start(), m.end(), 'namespace %s {\n%s\n}' % (ns, m.group(0))))
    for b, e, ins in sorted(edits, reverse=True):
        text = text[:b] + ins + text[e:]
    if usedNames and not isHeader:
        lines = text.split('\n')
        last = max((i for i, L in enumerate(lines) if L.startswith('#include')), default=-1)
        block = ['using zix::%s::%s;' % (ns, w) for w in sorted(usedNames, key=lambda s: (s.lower(), s))]
        # merge with an existing using block of the same kind right after the includes
        ins = last + 1
        if ins < len(lines) and lines[ins] == '':
            ins += 1
        j = ins
        existing = []
        while j < len(lines) and lines[j].startswith('using zix::'):
            existing.append(lines[j]); j += 1
        if existing:
            # a second run leaves a block that has every name as it stands
            if not set(block) <= set(existing):
                lines[ins:j] = sorted(set(existing + block), key=lambda s: (s.lower(), s))
        else:
            if last < 0:
                lines[0:0] = block + ['']
            else:
                lines[last + 1:last + 1] = [''] + block
        text = '\n'.join(lines)
    open(f, 'w').write(text); changed.append(f)
print('\n'.join(changed))
