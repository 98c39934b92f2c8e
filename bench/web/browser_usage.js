// The CPU time and memory of one Chromium started by the harness: the
// process whose command line names its profile folder, and every process
// below it. Shared by the call benchmarks.
import { readFileSync, readdirSync } from 'node:fs';

/** {cpuS, rssMb} of the browser on profile folder `profile`, summed over its processes. */
export function browserUsage(profile) {
  const procs = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
      const root = readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--user-data-dir=' + profile);
      procs.set(pid, { parent: stat[1], ticks: Number(stat[11]) + Number(stat[12]), rss, root });
    } catch {
      // The process ended meanwhile.
    }
  }
  const inBrowser = (pid) => {
    for (let p = pid; procs.has(p); p = procs.get(p).parent) if (procs.get(p).root) return true;
    return false;
  };
  let ticks = 0;
  let rssKb = 0;
  for (const [pid, proc] of procs) {
    if (!inBrowser(pid)) continue;
    ticks += proc.ticks;
    rssKb += proc.rss;
  }
  return { cpuS: ticks / 100, rssMb: rssKb / 1024 };
}

/** CPU seconds of the browser on `profile` by thread name (the web engine names its threads), summed over its processes. */
export function threadUsage(profile) {
  const byName = new Map();
  const procs = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      const root = readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--user-data-dir=' + profile);
      procs.set(pid, { parent: stat[1], root });
    } catch {
      // The process ended meanwhile.
    }
  }
  const inBrowser = (pid) => {
    for (let p = pid; procs.has(p); p = procs.get(p).parent) if (procs.get(p).root) return true;
    return false;
  };
  for (const pid of procs.keys()) {
    if (!inBrowser(pid)) continue;
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const raw = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = raw.slice(raw.indexOf('(') + 1, raw.lastIndexOf(')')).replace(/\d+$/, '');
        const stat = raw.slice(raw.lastIndexOf(')') + 2).split(' ');
        byName.set(name, (byName.get(name) ?? 0) + (Number(stat[11]) + Number(stat[12])) / 100);
      } catch {
        // The thread ended meanwhile.
      }
    }
  }
  return byName;
}

/** The threads that used the most CPU between two `threadUsage` readings, as lines of text. */
export function threadLines(before, after, count = 12) {
  const diff = [...after].map(([name, s]) => [name, s - (before.get(name) ?? 0)]).filter(([, s]) => s > 0);
  return diff
    .sort((x, y) => y[1] - x[1])
    .slice(0, count)
    .map(([name, s]) => `${s.toFixed(2).padStart(7)} s  ${name}`);
}
