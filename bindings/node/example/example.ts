// The package's types as a TypeScript host meets them; the test compiles this with tsc.
import { aesEncipher, aesDecipher, KeySizeError, RsaError, raw, rsaEncipher } from 'tessaly';

const secret: Buffer = aesEncipher('attack at dawn', new Uint8Array(16));
const back: Buffer = aesDecipher(secret, new Uint8Array(16));
try {
    rsaEncipher(back, 17n, '3233');
} catch (error) {
    if (error instanceof RsaError) console.log(error.code);
    else if (error instanceof KeySizeError) console.log(error.message);
}
const version: number = raw.GetDLLVersion();
console.log(version);
