#!/usr/bin/env python3
"""Counts the functions of the refinement program that take the whole run record.

For every function definition under refinement/ (tests left out) with a `Run_Type&`
parameter, the body is scanned for the parameter's name: `run.Store...` counts as a use of the
sub-record `Store`; any other use of the name (`f(run)`, `&run`, a lambda capturing it by name
and calling with it) counts as handing the run on. The functions are then grouped:

  one      uses one sub-record and hands the run on to nobody (a candidate for taking the
           sub-record instead)
  one+on   uses one sub-record and hands the run on
  none     uses no sub-record (hands the run on, or ignores it)
  several  uses two or more sub-records

It then counts the fields of the parameter store that each function uses: the fields of
the store's records (the records of the headers of refinement/dims that the run record holds,
or the one Store_Type of a tree that still has it), reached through a parameter or a local
reference of a record's type or through `x.Record` / `x->Record` of a run. For every function
under refinement/ (tests left out) that uses one, it reports how many fields and how many
records it uses, how many fields its parameters give it (all of them through a run or the
whole store, a record's own through a record), how many functions use each record, and how
many take the whole store.

Usage: tools/run_signatures/count_run_params.py [ROOT] [--list one|one+on|none|several|two|alone|fields]
                                                [--records-from TREE]
  ROOT    the source tree (default: the tree this script is in)
  --list  also print the functions of a group, most-called first ("two": the `several`
          functions that use exactly two sub-records and hand the run on to nobody;
          "alone": every function that hands the run on to nobody, which should take the
          records it uses instead;
          "fields": the functions that use the store, most fields first)
  --records-from TREE  group the fields into the records of another tree (to count a tree
          from before the store was split by the records that replaced it)

The scanner is textual (comments and literals removed, braces matched), not a compiler: good
enough to count and to find candidates, each of which the compiler then checks.
"""
import os
import re
import sys
from collections import Counter, defaultdict

KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype",
            "alignof", "static_assert", "noexcept", "requires"}


def strip_code(text):
    """The text with comments, string and character literals blanked (lengths and lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '/' and i + 1 < n and text[i + 1] == '/':
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif c == '/' and i + 1 < n and text[i + 1] == '*':
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            k = text.find('(', i)
            delim = ')' + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * (j - i - 2) + c if j - i >= 2 else ' ' * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def matching(text, i, open_c, close_c):
    """Index just past the bracket that closes the one at i."""
    depth = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == open_c:
            depth += 1
        elif c == close_c:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def open_before(text, i, open_c, close_c):
    """Index of the bracket that opens the group closed at text[i]."""
    depth = 0
    while i >= 0:
        c = text[i]
        if c == close_c:
            depth += 1
        elif c == open_c:
            depth -= 1
            if depth == 0:
                return i
        i -= 1
    return -1


# Run_Type itself, not a type whose name ends in it (Phase_Run_Type).
RUN_PARAM = re.compile(r'(?:const\s+)?(?<![\w:])(?:ks::)?Run_Type\s*&\s*([A-Za-z_]\w*)?')
TAIL = re.compile(r'\)\s*((?:const|noexcept|override|final|mutable|&|->\s*[\w:<>,\s*&]+?)\s*)*$')


def definitions(path):
    """(name, line, parameter text, body) of every function defined in the file (`<lambda>`
    for a lambda)."""
    text = strip_code(open(path, encoding='utf-8', errors='replace').read())
    found = []
    for m in re.finditer(r'\{', text):
        b = m.start()
        head = text[max(0, b - 200):b]
        t = TAIL.search(head)
        if not t:
            continue
        close = max(0, b - 200) + t.start()
        if text[close] != ')':
            continue
        op = open_before(text, close, '(', ')')
        if op < 0:
            continue
        before = text[max(0, op - 120):op].rstrip()
        nm = re.search(r'([A-Za-z_~][\w:]*)\s*$', before)
        if before.endswith(']'):
            name = '<lambda>'
        elif not nm:
            continue
        else:
            name = nm.group(1).split('::')[-1]
            if name in KEYWORDS:
                continue
        end = matching(text, b, '{', '}')
        found.append((name, text.count('\n', 0, b) + 1, text[op + 1:close], text[b:end]))
    return found


def struct_fields(text, name):
    """The data members of struct `name` in a header's text (comments removed)."""
    m = re.search(r'\bstruct\s+' + name + r'\s*\{', text)
    if not m:
        return []
    body = text[m.end():matching(text, m.end() - 1, '{', '}') - 1]
    fields = []
    for line in body.split('\n'):
        st = line.strip()
        fm = re.match(r'(.*?)\b([A-Za-z_]\w*)\s*(\{[^}]*\}|=\s*[^;]*)?;\s*$', st)
        if fm and '(' not in fm.group(1) and fm.group(1).strip():
            fields.append(fm.group(2))
    return fields


def store_records(root):
    """{member name in the run record: (type, [fields])} of the store's records."""
    # The records are defined in the headers of refinement/dims, one header each (all of them
    # in dims_state.hpp in a tree from before they had their own); the state records of the
    # other areas, in the <area>_state.hpp headers, are not the store's.
    folder = os.path.join(root, 'refinement/dims')
    dims = '\n'.join(strip_code(open(os.path.join(folder, f), encoding='utf-8').read())
                     for f in sorted(os.listdir(folder))
                     if f.endswith('.hpp') and (f == 'dims_state.hpp' or not f.endswith('_state.hpp')))
    run = strip_code(open(os.path.join(root, 'refinement/dims/run_record.hpp'), encoding='utf-8').read())
    out = {}
    for m in re.finditer(r'^\s*([A-Za-z_]\w*_Type)\s+([A-Za-z_]\w*)\s*;', run, re.M):
        typ, member = m.group(1), m.group(2)
        if typ == 'Cycle_State_Type':
            continue
        f = struct_fields(dims, typ)
        if f:
            out[member] = (typ, f)
    return out


def store_uses(root, records, group_of):
    """(path, line, name, fields used, records used, takes Store_Type) of each function
    that uses a field of the store."""
    types = {typ for typ, _ in records.values()}
    fields = {f for _, fs in records.values() for f in fs}
    type_re = r'(?:ks::)?(?:' + '|'.join(types) + r')'
    param_re = re.compile(r'(?:const\s+)?' + type_re + r'\s*&\s*([A-Za-z_]\w*)')
    local_re = re.compile(r'(?:const\s+)?(?:' + type_re + r'|auto)\s*&\s*([A-Za-z_]\w*)\s*=\s*[^;]*?(?:\.|->)\s*(?:'
                          + '|'.join(records) + r')\s*;')
    member_re = re.compile(r'(?:\.|->)\s*(?:' + '|'.join(records) + r')\s*\.\s*([A-Za-z_]\w*)')
    rows = []
    takers = 0
    for path in sources(root):
        for name, line, params, body in definitions(path):
            if name == '<lambda>':
                continue
            takers += bool(re.search(r'\bStore_Type\s*&', params))
            names = set(param_re.findall(params)) | set(param_re.findall(body)) | set(local_re.findall(body))
            used = set()
            for n in names:
                for fm in re.finditer(r'(?<![\w.>])' + re.escape(n) + r'\s*\.\s*([A-Za-z_]\w*)', body):
                    if fm.group(1) in fields:
                        used.add(fm.group(1))
            for fm in member_re.finditer(body):
                if fm.group(1) in fields:
                    used.add(fm.group(1))
            if used:
                # the fields that the parameters give the function: the whole store through a
                # run or Store_Type, a record's fields through the record
                if re.search(r'\b(Run_Type|Store_Type)\s*[&*]', params):
                    reach = len(fields)
                else:
                    reach = sum(len(fs) for typ, fs in records.values() if re.search(r'\b' + typ + r'\s*&', params))
                rows.append((os.path.relpath(path, root), line, name, sorted(used),
                             sorted({group_of.get(f, '?') for f in used}), 'Store_Type' in params, reach))
    return rows, takers


def report_store_fields(root, records_from, listing):
    records = store_records(root)
    groups = store_records(records_from) if records_from else records
    group_of = {f: member for member, (_, fs) in groups.items() for f in fs}
    rows, takers = store_uses(root, records, group_of)
    total = len(rows)
    nfields = sum(len(fs) for _, fs in records.values())
    print(f'functions using fields of the parameter store (refinement/, tests left out): {total}'
          f' ({nfields} fields in {len(records)} record{"s" if len(records) != 1 else ""})')
    print(f'  functions taking Store_Type: {takers}')
    if not rows:
        return
    counts = sorted(len(r[3]) for r in rows)
    bins = [(1, 1), (2, 3), (4, 7), (8, 15), (16, 31), (32, 10 ** 6)]
    print('  fields per function: ' + ', '.join(
        f'{a if a == b else f"{a}-{b}" if b < 10 ** 6 else f"{a}+"}: {sum(1 for c in counts if a <= c <= b)}'
        for a, b in bins) + f'; median {counts[len(counts) // 2]}, mean {sum(counts) / total:.1f}, max {counts[-1]}')
    reach = sorted(r[6] for r in rows)
    print(f'  fields its parameters reach: median {reach[len(reach) // 2]}, mean {sum(reach) / total:.1f}'
          f' (the whole store: {sum(1 for x in reach if x == nfields)} functions)')
    rc = Counter(len(r[4]) for r in rows)
    print('  records per function: ' + ', '.join(f'{k}: {rc[k]}' for k in sorted(rc)))
    per = Counter(g for r in rows for g in r[4])
    print('  functions per record: ' + ', '.join(f'{g} {per[g]}' for g in groups if per[g]))
    if listing == 'fields':
        for path, line, name, used, recs, _, _ in sorted(rows, key=lambda r: (-len(r[3]), r[0], r[1])):
            print(f'{len(used):5d}  {name:40s} {",".join(recs):40s} {path}:{line}')


def functions(path):
    """(name, line, param, const, body) of every function defined in the file with a run parameter."""
    found = []
    for name, line, params, body in definitions(path):
        if 'Run_Type' not in params:
            continue
        # Split the parameter list at the top-level commas.
        depth, start, parts = 0, 0, []
        for k, c in enumerate(params):
            if c in '(<[{':
                depth += 1
            elif c in ')>]}':
                depth -= 1
            elif c == ',' and depth == 0:
                parts.append(params[start:k])
                start = k + 1
        parts.append(params[start:])
        for p in parts:
            pm = RUN_PARAM.search(p)
            if pm and 'Run_Type' in p and '*' not in p.split('Run_Type')[1][:3]:
                found.append((name, line, pm.group(1), p.strip().startswith('const'), body))
    return found


def classify(param, body):
    """(set of sub-records used, hands the run on)."""
    if not param:
        return set(), False
    used, on = set(), False
    for m in re.finditer(r'(?<![\w.>])' + re.escape(param) + r'\b', body):
        rest = body[m.end():m.end() + 80]
        sm = re.match(r'\s*\.\s*([A-Za-z_]\w*)', rest)
        if sm:
            used.add(sm.group(1))
        else:
            # A lambda's capture list names the run without handing it on.
            if re.match(r'\s*[,\]]', rest) and re.search(r'\[[^\]]*$', body[max(0, m.start() - 40):m.start()]):
                continue
            on = True
    return used, on


def sources(root):
    for area in ('refinement',):
        for dirpath, dirs, files in os.walk(os.path.join(root, area)):
            dirs[:] = [d for d in dirs if d != 'tests']
            for f in sorted(files):
                if f.endswith(('.cpp', '.hpp')):
                    yield os.path.join(dirpath, f)


def call_counts(root, names):
    """How often each name is called in the whole tree (refinement, programs, bench, tests)."""
    counts = Counter()
    pat = re.compile(r'\b([A-Za-z_]\w*)\s*\(')
    for area in ('refinement', 'programs', 'bench', 'fuzz'):
        for dirpath, _, files in os.walk(os.path.join(root, area)):
            for f in files:
                if f.endswith(('.cpp', '.hpp')):
                    text = strip_code(open(os.path.join(dirpath, f), encoding='utf-8', errors='replace').read())
                    for m in pat.finditer(text):
                        if m.group(1) in names:
                            counts[m.group(1)] += 1
    return counts


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    listing = None
    records_from = None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == '--list':
            listing = args.pop(0)
        elif a == '--records-from':
            records_from = args.pop(0)
        else:
            root = a
    groups = defaultdict(list)
    total = 0
    for path in sources(root):
        for name, line, param, is_const, body in functions(path):
            if name == '<lambda>':
                continue
            total += 1
            used, on = classify(param, body)
            if len(used) == 1:
                g = 'one+on' if on else 'one'
            elif not used:
                g = 'none'
            else:
                g = 'several'
            groups[g].append((os.path.relpath(path, root), line, name, sorted(used), on))
    print(f'functions with a Run_Type& parameter (refinement/, tests left out): {total}')
    for g in ('one', 'one+on', 'none', 'several'):
        k = len(groups[g])
        print(f'  {g:8s} {k:5d}  ({100.0 * k / max(total, 1):.1f} %)')
    two = [r for r in groups['several'] if len(r[3]) == 2 and not r[4]]
    alone = [r for g in ('one', 'none', 'several') for r in groups[g] if not r[4]]
    print(f'  of which several: two sub-records, not handing the run on: {len(two)}')
    report_store_fields(root, records_from, listing)
    if listing and listing != 'fields':
        rows = two if listing == 'two' else alone if listing == 'alone' else groups[listing]
        counts = call_counts(root, {r[2] for r in rows})
        rows.sort(key=lambda r: (-counts[r[2]], r[0], r[1]))
        for path, line, name, used, on in rows:
            print(f'{counts[name]:5d}  {name:40s} {",".join(used):28s} {path}:{line}')


if __name__ == '__main__':
    main(sys.argv[1:])
