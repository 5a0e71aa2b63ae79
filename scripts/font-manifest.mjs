// Writes the delivered-fonts manifest: one entry per family with its licence and
// files; each file with its size, SHA-256 and the weight read from its OS/2 table.
import { readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { join } from 'node:path';

const [dir, tablePath] = process.argv.slice(2);

function weightOf(buf) {
  const numTables = buf.readUInt16BE(4);
  for (let i = 0; i < numTables; i++) {
    const rec = 12 + i * 16;
    if (buf.toString('latin1', rec, rec + 4) === 'OS/2') {
      const offset = buf.readUInt32BE(rec + 8);
      return buf.readUInt16BE(offset + 4); // usWeightClass
    }
  }
  return 400;
}

const families = readFileSync(tablePath, 'utf8').split('\n').filter(Boolean).map((line) => {
  const [family, group, license, licenseFile, scripts, files] = line.split('\t');
  return {
    family,
    group,
    license,
    licenseFile,
    scripts: scripts.split(','),
    files: files.split(' ').map((file) => {
      const buf = readFileSync(join(dir, file));
      return {
        file,
        weight: weightOf(buf),
        bytes: buf.length,
        sha256: createHash('sha256').update(buf).digest('hex'),
      };
    }),
  };
});

process.stdout.write(JSON.stringify({ source: 'npm:@expo-google-fonts', families }, null, 2) + '\n');
