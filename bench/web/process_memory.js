// The memory of a process tree: the proportional set sizes from
// /proc/PID/smaps_rollup of a process and every process below it.
import { readdirSync, readFileSync } from 'node:fs';

/** `pid` and every process below it. */
function treeOf(pid) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The parent id is the fourth field, after the name in parentheses.
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const tree = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [child, parent] of parents) {
      if (tree.has(parent) && !tree.has(child)) {
        tree.add(child);
        grew = true;
      }
    }
  }
  return tree;
}

/** The CPU seconds (user and system) `pid` and every process below it have used so far. */
export function cpuSecondsOf(pid) {
  let ticks = 0;
  for (const member of treeOf(pid)) {
    try {
      const stat = readFileSync(`/proc/${member}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // Gone meanwhile.
    }
  }
  return ticks / 100;
}

// A process's PSS and the part of it that is its own data (anonymous and
// shared memory): the rest, its program's mapped files, the kernel drops
// and reads back as memory runs short.
function rollupOf(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
  const shmem = field('Pss_Shmem');
  const anon = field('Pss_Anon');
  return { kb: field('Pss'), dataKb: shmem + anon, shmem, anon };
}

/**
 * The summed PSS (kB) of `pid` and every process below it, by kind of
 * process, with `dataKb`, its part that is no mapped file, split into its
 * shared-memory part (`shmem`: what the engine's processes share, such as the
 * pictures its compositor draws) and its anonymous part (`anon`: the heaps).
 */
export function pssOf(pid) {
  const tree = treeOf(pid);
  let kb = 0;
  let shmem = 0;
  let anon = 0;
  const byKind = {};
  for (const member of tree) {
    try {
      const { kb: own, shmem: shared, anon: heaps } = rollupOf(member);
      kb += own;
      shmem += shared;
      anon += heaps;
      const kind = kindOf(member);
      byKind[kind] = (byKind[kind] ?? 0) + own;
    } catch {
      // Gone meanwhile.
    }
  }
  return { kb, dataKb: shmem + anon, shmem, anon, processes: tree.size, byKind };
}

// A process's kind: its program's name, with a web engine child's `--type`.
function kindOf(pid) {
  // The engine's children rewrite their command line as one text joined by spaces.
  const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
  const name = args[0].split('/').at(-1);
  const type = args.find((a) => a.startsWith('--type='))?.slice('--type='.length);
  // A utility process says which service it runs (audio, video capture, network...).
  const service = args.find((a) => a.startsWith('--utility-sub-type='))?.slice('--utility-sub-type='.length).split('.')[0];
  return type ? `${name}:${type}${service ? ':' + service : ''}` : name;
}

/** Each process of `pid`'s tree: {pid, kind, kb, dataKb, shmem, anon} (as `pssOf`), largest first. */
export function processesOf(pid) {
  const list = [];
  for (const member of treeOf(pid)) {
    try {
      list.push({ pid: member, kind: kindOf(member), ...rollupOf(member) });
    } catch {
      // Gone meanwhile.
    }
  }
  return list.sort((a, b) => b.kb - a.kb);
}

/** `byKind` of `pssOf` as one line of MB figures. */
export function kindsLine(byKind) {
  return Object.entries(byKind)
    .sort(([, a], [, b]) => b - a)
    .map(([kind, kb]) => `${kind} ${(kb / 1024).toFixed(0)}`)
    .join(', ');
}

/** The id of the Chromium whose profile folder is `profile` (its own, not one of its children), or null. */
export function browserPid(profile) {
  const flag = `--user-data-dir=${profile}`;
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const args = readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0');
      if (args.includes(flag) && !args.some((a) => a.startsWith('--type='))) return Number(name);
    } catch {
      // Gone meanwhile.
    }
  }
  return null;
}
