// The Node.js package on the real library: the known answers, a round trip per cipher and
// scrambler, Base64 with padding in the middle, an RSA line with a result code, a text helper,
// the wildcard matcher and a raw export called in place.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const tessaly = require('tessaly');

const hex = (text) => Buffer.from(text, 'hex');
const KEY8 = hex('0123456789abcdef');
const KEY16 = Buffer.concat([KEY8, hex('fedcba9876543210')]);

test('known answers', () => {
    assert.deepStrictEqual(tessaly.desEncipher(Buffer.alloc(8), Buffer.alloc(8)), hex('28DF3F2247199D37'));
    assert.deepStrictEqual(tessaly.tripleDesEncipher(Buffer.alloc(8), Buffer.alloc(16)), hex('28DF3F2247199D37'));
    assert.deepStrictEqual(tessaly.blowfishEncipher(Buffer.alloc(8), Buffer.alloc(1)), hex('01F5D2A3C523D4B7'));
    const key = Buffer.from([...Array(16).keys()]);
    assert.deepStrictEqual(tessaly.aesEncipher(hex('00112233445566778899aabbccddeeff'), key),
                           hex('69c4e0d86a7b0430d8cdb78070b4c55a'));
    assert.strictEqual(tessaly.rsaEncipher(hex('00000041'), 17, 3233), '2790');
    assert.deepStrictEqual(tessaly.rsaDecipher('2790', '2753', 3233n), hex('00000041'));
    assert.strictEqual(tessaly.md5('abc').toString('hex'), '900150983cd24fb0d6963f7d28e17f72');
    assert.strictEqual(tessaly.hmacMd5(Buffer.alloc(16, 0x0b), 'Hi There').toString('hex'),
                       '9294727a3638bb1c13f48ef8158bfc9d');
    assert.deepStrictEqual(tessaly.xorChain(Buffer.from([1, 2, 3]), 0), Buffer.from([1, 3, 0]));
    assert.deepStrictEqual(tessaly.shiftLeft(Buffer.from([0x80, 0x01]), 1), Buffer.from([0x00, 0x03]));
    assert.deepStrictEqual(tessaly.substitute('A z'), Buffer.from('bz '));
});

test('each cipher round-trips and refuses a key of the wrong size', () => {
    const data = crypto.randomBytes(1003);
    for (const [name, key, block] of [['des', KEY8, 8], ['tripleDes', KEY16, 8],
                                      ['aes', Buffer.concat([KEY16, KEY8]), 16], ['blowfish', Buffer.from('key\0x'), 8]]) {
        const enciphered = tessaly[`${name}Encipher`](data, key);
        assert.strictEqual(enciphered.length % block, 0, name);
        const padded = Buffer.concat([data, Buffer.alloc(enciphered.length - data.length)]);
        assert.deepStrictEqual(tessaly[`${name}Decipher`](enciphered, key), padded, name);
        assert.throws(() => tessaly[`${name}Encipher`](data, Buffer.alloc(57)), tessaly.KeySizeError, name);
        assert.throws(() => tessaly[`${name}Decipher`](enciphered.subarray(1), key), tessaly.TessalyError, name);
    }
});

test('scramblers round-trip; SHA-256 agrees with node:crypto', () => {
    const data = crypto.randomBytes(100000);
    assert.deepStrictEqual(tessaly.xorUnchain(tessaly.xorChain(data, 0x5a), 0x5a), data);
    assert.deepStrictEqual(tessaly.shiftRight(tessaly.shiftLeft(data, 203), 203), data);
    assert.deepStrictEqual(tessaly.unsubstitute(tessaly.substitute(data)), data);
    assert.deepStrictEqual(tessaly.sha256(data), crypto.createHash('sha256').update(data).digest());
});

test('Base64 with padding in the middle, and RSA result codes', () => {
    assert.strictEqual(tessaly.base64Encode('A'), 'QQ==');
    assert.deepStrictEqual(tessaly.base64Decode('QQ==QUI=QUJD\n'), Buffer.from('AABABC'));
    assert.throws(() => tessaly.rsaEncipher(hex('0000004100000CA1'), 17, 3233), (e) => e instanceof tessaly.RsaError && e.code === 3);
    assert.throws(() => tessaly.rsaDecipher('2790 27x0', 2753, 3233), (e) => e instanceof tessaly.RsaError && e.code === 2);
});

test('text helpers, wildcards and a raw export in place', () => {
    assert.strictEqual(tessaly.findText('hello world', 'world'), 6);
    assert.strictEqual(tessaly.findText('hello', 'x'), -1);
    assert.ok(tessaly.matchPattern('Report-2026.TXT', 'report-*.t?t'));
    assert.ok(tessaly.matchPattern('a', '[A-Z]') && !tessaly.matchPattern('a', '[a-z]'));
    const buffer = Buffer.alloc(8);
    tessaly.raw.DoDES(buffer, 8, Buffer.alloc(8), 0);
    assert.deepStrictEqual(buffer, hex('28DF3F2247199D37'));
    assert.strictEqual(tessaly.raw.GetDLLVersion(), 602);
});
