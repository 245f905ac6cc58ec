// The data formats of TessalyEn_M.dll from Node.js: the ciphers, digests, Base64, the RSA number
// lines and the byte scramblers, bytes in and bytes out, exactly as the library's hosts write them.
'use strict';
const fs = require('fs');
const path = require('path');
const koffi = require('koffi');
const EXPORTS = require('./exports.js');

class TessalyError extends Error {
    constructor(message) {
        super(message);
        this.name = new.target.name;
    }
}

/** A key of a size the cipher does not take. */
class KeySizeError extends TessalyError {}

const RSA_CAUSES = {1: 'the exponent is zero', 2: 'a text is not a decimal number of at most 128 digits',
                    3: 'a number is not below the modulus'};

/** A DoRSA result code (code): 1, 2 or 3 as RSA_CAUSES says. */
class RsaError extends TessalyError {
    constructor(code) {
        super(`DoRSA result ${code}: ${RSA_CAUSES[code] || 'unknown'}`);
        this.code = code;
    }
}

// The library: the file TESSALY_LIBRARY names, else the package's own for this platform and
// processor, else the system's.
function load() {
    const windows = process.platform === 'win32';
    const target = windows ? (process.arch === 'ia32' ? 'win32' : 'win64') : 'linux';
    const fileName = windows ? 'TessalyEn_M.dll' : 'libtessaly.so.6';
    const inside = path.join(__dirname, 'native', `${process.platform}-${process.arch}`, fileName);
    const library = koffi.load(process.env.TESSALY_LIBRARY || (fs.existsSync(inside) ? inside : fileName));
    const raw = {};
    for (const [symbol, [result, argumentTypes, names]] of Object.entries(EXPORTS)) {
        if (names[target]) {
            // Every export is stdcall on 32-bit Windows; koffi ignores the word elsewhere.
            raw[symbol] = library.func('__stdcall', names[target], result, argumentTypes);
        }
    }
    return Object.freeze(raw);
}

/** Every export this platform's library has, by its C name, as it stands. */
const raw = load();

function bytes(value, what) {
    if (typeof value === 'string') return Buffer.from(value, 'utf8');
    if (value instanceof Uint8Array) return value;
    throw new TypeError(`${what} must be a Uint8Array, a Buffer or a string`);
}

// The buffer holds zeros past the data: a short last block is enciphered padded with them.
function cipher(call, data, key, block, keySizeOk, sizesText, deciphering) {
    data = bytes(data, 'data');
    key = bytes(key, 'key');
    if (!keySizeOk(key.length)) throw new KeySizeError(`a key of ${key.length} bytes; this cipher takes ${sizesText}`);
    if (deciphering && data.length % block) {
        throw new TessalyError(`${data.length} bytes are not a whole number of ${block}-byte blocks`);
    }
    const buffer = Buffer.alloc(Math.ceil(data.length / block) * block);
    if (data.length === 0) return buffer;
    buffer.set(data);
    const keyCopy = Buffer.from(key);
    try {
        call(buffer, data.length, keyCopy, deciphering ? 1 : 0);
    } finally {
        keyCopy.fill(0);
    }
    return buffer;
}

const des = (b, n, k, m) => raw.DoDES(b, n, k, m);
const tripleDes = (b, n, k, m) => raw.Do3DES(b, n, k, m);
const aes = (b, n, k, m) => raw.DoAES(b, n, k, k.length, m);
const blowfish = (b, n, k, m) => raw.DoBlowfish(b, n, k, k.length, m);
const eight = (n) => n === 8;
const sixteen = (n) => n === 16;
const aesSize = (n) => n === 16 || n === 24 || n === 32;
const blowfishSize = (n) => n >= 1 && n <= 56;

function digest(data, size, call) {
    data = bytes(data, 'data');
    const out = Buffer.alloc(size);
    call(Buffer.from(data), data.length, out);
    return out;
}

function rsa(data, exponent, modulus, direction, room) {
    if (data.length === 0) return Buffer.alloc(0);
    const out = Buffer.alloc(room);
    const length = new Int32Array(1);
    const code = raw.DoRSA(Buffer.from(data), data.length, out, length, String(exponent), String(modulus), direction);
    if (code) throw new RsaError(code);
    return out.subarray(0, length[0]);
}

function scramble(data, call) {
    const buffer = Buffer.from(bytes(data, 'data'));
    if (buffer.length) call(buffer, buffer.length);
    return buffer;
}

module.exports = {
    TessalyError, KeySizeError, RsaError, raw,

    /** DoDES with the library's P: data rounded up to 8-byte blocks, a short last one padded with zeros. */
    desEncipher: (data, key) => cipher(des, data, key, 8, eight, '8 bytes', false),
    desDecipher: (data, key) => cipher(des, data, key, 8, eight, '8 bytes', true),
    /** Do3DES: two-key triple DES with a 16-byte key. */
    tripleDesEncipher: (data, key) => cipher(tripleDes, data, key, 8, sixteen, '16 bytes', false),
    tripleDesDecipher: (data, key) => cipher(tripleDes, data, key, 8, sixteen, '16 bytes', true),
    /** DoAES: AES-128, -192 or -256 by the key's size, 16-byte blocks. */
    aesEncipher: (data, key) => cipher(aes, data, key, 16, aesSize, '16, 24 or 32 bytes', false),
    aesDecipher: (data, key) => cipher(aes, data, key, 16, aesSize, '16, 24 or 32 bytes', true),
    /** DoBlowfish in the library's byte order; the key counts up to its first zero byte. */
    blowfishEncipher: (data, key) => cipher(blowfish, data, key, 8, blowfishSize, '1 to 56 bytes', false),
    blowfishDecipher: (data, key) => cipher(blowfish, data, key, 8, blowfishSize, '1 to 56 bytes', true),

    sha256: (data) => digest(data, 32, (d, n, out) => raw.SHA_256(d, n, out)),
    md5: (data) => digest(data, 16, (d, n, out) => raw.MD5_Ex(d, n, null, 0, out)),
    /** MD5_Ex with a key of at least one byte (without one it is plain MD5). */
    hmacMd5(key, data) {
        key = bytes(key, 'key');
        if (key.length === 0) throw new KeySizeError('HMAC-MD5 needs a key of at least 1 byte');
        return digest(data, 16, (d, n, out) => raw.MD5_Ex(d, n, Buffer.from(key), key.length, out));
    },

    /** DoBASE64's text: RFC 4648 with padding, no line breaks. */
    base64Encode(data) {
        data = bytes(data, 'data');
        if (data.length === 0) return '';
        const out = Buffer.alloc(Math.ceil(data.length / 3) * 4);
        return out.toString('latin1', 0, raw.DoBASE64(Buffer.from(data), data.length, out, out.length, 0));
    },
    /** DoBASE64's decoding, its rules and all: groups of four, what is left over ignored. */
    base64Decode(text) {
        text = bytes(text, 'text');
        if (text.length < 4) return Buffer.alloc(0);
        const out = Buffer.alloc(Math.floor(text.length / 4) * 3);
        return out.subarray(0, raw.DoBASE64(Buffer.from(text), text.length, out, out.length, 1));
    },

    /** DoRSA's direction 0: each 4-byte group raised to the exponent, in decimal, one space apart. */
    rsaEncipher(data, exponent, modulus) {
        data = bytes(data, 'data');
        return rsa(data, exponent, modulus, 0, Math.ceil(data.length / 4) * 130 + 1).toString('latin1');
    },
    /** DoRSA's other direction: 4 bytes, most significant first, per number of the line. */
    rsaDecipher(line, exponent, modulus) {
        line = bytes(line, 'line');
        return rsa(line, exponent, modulus, 1, 4 * (line.length + 1) + 1);
    },

    xorChain: (data, seed) => scramble(data, (b, n) => raw.Exclusive_OR(b, n, seed, 1)),
    xorUnchain: (data, seed) => scramble(data, (b, n) => raw.Exclusive_OR(b, n, seed, 0)),
    shiftLeft: (data, count) => scramble(data, (b, n) => raw.Shift_Data(b, n, count, 0)),
    shiftRight: (data, count) => scramble(data, (b, n) => raw.Shift_Data(b, n, count, 1)),
    substitute: (data) => scramble(data, (b, n) => raw.Substitution(b, n, 0)),
    unsubstitute: (data) => scramble(data, (b, n) => raw.Substitution(b, n, 1)),

    /** MatchPattern_zk: the library's wildcards over the whole text, letters in either case. */
    matchPattern: (text, pattern) => raw.MatchPattern_zk(text, pattern) !== 0,
    /** instr_zk: the 0-based position of sought in text, or -1. */
    findText: (text, sought) => raw.instr_zk(text, sought),
};
