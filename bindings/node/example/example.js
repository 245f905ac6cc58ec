const tessaly = require('tessaly');
const secret = tessaly.aesEncipher('attack at dawn', Buffer.alloc(16));
console.log(tessaly.rsaEncipher(Buffer.from([0, 0, 0, 65]), 17, 3233), tessaly.base64Encode(secret),
            tessaly.matchPattern('a.TXT', '*.txt'));
