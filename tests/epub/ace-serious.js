// node ace-serious.js REPORT.json: prints one line for each violation of
// impact "critical" or "serious" in a DAISY Ace report ("impact rule: what,
// where"), and nothing when there is none. Exits 2 when the report cannot be
// read.
'use strict';
const fs = require('fs');

let report;
try {
  report = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
} catch (e) {
  console.error(`cannot read the report: ${e.message}`);
  process.exit(2);
}
for (const document of report.assertions || []) {
  for (const assertion of document.assertions || []) {
    const test = assertion['earl:test'] || {};
    const impact = test['earl:impact'];
    if (impact !== 'critical' && impact !== 'serious') continue;
    const result = assertion['earl:result'] || {};
    const where = result['earl:pointer'] ? JSON.stringify(result['earl:pointer']) : '';
    console.log(`${impact} ${test['dct:title']}: ${result['dct:description'] || ''} ` +
                `${document['earl:testSubject'] ? document['earl:testSubject'].url : ''} ${where}`);
  }
}
