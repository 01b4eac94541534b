// The processes of a tree as /proc shows them, for the benchmarks that read a browser's CPU and
// memory process by process.
import {readFileSync, readdirSync} from 'node:fs';

// `root` and every process under it, each with its command line as one string (Chromium
// rewrites its own: its words are joined by spaces, and one space ends it).
export function processTree(root) {
  const parents = new Map(),
    commands = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      parents.set(
        Number(pid),
        Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]),
      );
      commands.set(
        Number(pid),
        readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ').trim() + ' ',
      );
    } catch {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let at = pid; at; at = parents.get(at)) if (at === root) return true;
    return false;
  };
  return [...commands].filter(([pid]) => under(pid)).map(([pid, command]) => ({pid, command}));
}
