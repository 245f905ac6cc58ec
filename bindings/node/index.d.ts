// The package's types: the formats layer over Buffers, and every export as it stands (raw).
import { RawExports } from './exports';

export { RawExports };

/** Bytes in: a Uint8Array or Buffer, or a string taken as its UTF-8 bytes. */
export type Bytes = Uint8Array | string;

/** Something the library's rules do not accept. */
export class TessalyError extends Error {}
/** A key of a size the cipher does not take. */
export class KeySizeError extends TessalyError {}
/** A DoRSA result code: 1 the exponent is zero, 2 a text is not a decimal number of at most 128
 *  digits, 3 a number is not below the modulus. */
export class RsaError extends TessalyError {
    readonly code: 1 | 2 | 3;
}

/** Every export this platform's library carries, by its C name. */
export const raw: Readonly<RawExports>;

export function desEncipher(data: Bytes, key: Bytes): Buffer;
export function desDecipher(data: Bytes, key: Bytes): Buffer;
export function tripleDesEncipher(data: Bytes, key: Bytes): Buffer;
export function tripleDesDecipher(data: Bytes, key: Bytes): Buffer;
export function aesEncipher(data: Bytes, key: Bytes): Buffer;
export function aesDecipher(data: Bytes, key: Bytes): Buffer;
export function blowfishEncipher(data: Bytes, key: Bytes): Buffer;
export function blowfishDecipher(data: Bytes, key: Bytes): Buffer;

export function sha256(data: Bytes): Buffer;
export function md5(data: Bytes): Buffer;
export function hmacMd5(key: Bytes, data: Bytes): Buffer;

export function base64Encode(data: Bytes): string;
export function base64Decode(text: Bytes): Buffer;

export function rsaEncipher(data: Bytes, exponent: number | bigint | string, modulus: number | bigint | string): string;
export function rsaDecipher(line: Bytes, exponent: number | bigint | string, modulus: number | bigint | string): Buffer;

export function xorChain(data: Bytes, seed: number): Buffer;
export function xorUnchain(data: Bytes, seed: number): Buffer;
export function shiftLeft(data: Bytes, count: number): Buffer;
export function shiftRight(data: Bytes, count: number): Buffer;
export function substitute(data: Bytes): Buffer;
export function unsubstitute(data: Bytes): Buffer;

export function matchPattern(text: string, pattern: string): boolean;
export function findText(text: string, sought: string): number;
