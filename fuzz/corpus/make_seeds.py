#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets: real exchanges in the targets' line encoding
(0x10 escapes, see fuzz/support/fuzz_script.h), settings files and command lines."""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
SOH, EOT, ACK, NAK, CAN, C = 0x01, 0x04, 0x06, 0x15, 0x18, 0x43
ESC = 0x10


def esc(data):
    return bytes(b for x in data for b in ((ESC, ESC) if x == ESC else (x,)))


def silence(units):
    return bytes([ESC, units])


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = (crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def packet(number, data, crc=True):
    body = data.ljust(128, b"\0")
    check = crc16(body).to_bytes(2, "big") if crc else bytes([sum(body) & 0xFF])
    return bytes([SOH, number & 0xFF, 255 - (number & 0xFF)]) + body + check


def sender_stream(data, crc=True):
    out = b"".join(packet(i + 1, data[i * 128:(i + 1) * 128], crc) for i in range((len(data) + 127) // 128))
    return out + bytes([EOT])


def write(target, name, content):
    path = HERE / target / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content)


def main():
    data = bytes((i * 7 + 3) & 0xFF for i in range(300))
    # Receiver: first byte bit 0 checksum mode, the rest the room in 16-byte units.
    write("xmodem_receiver", "crc-three-packets", bytes([64 << 1]) + esc(sender_stream(data)))
    write("xmodem_receiver", "checksum-two-packets", bytes([(64 << 1) | 1]) + esc(sender_stream(data[:200], False)))
    bad = bytearray(packet(1, data[:128]))
    bad[50] ^= 0xFF
    write("xmodem_receiver", "refused-then-resent-with-silences",
          bytes([16 << 1]) + esc(bad) + silence(3) + esc(packet(1, data[:128])) + silence(12) + esc(bytes([CAN])))
    write("xmodem_receiver", "overflow", bytes([4 << 1]) + esc(sender_stream(data)) + bytes([ESC, 0xFD]))
    # Sender: two bytes of length, then the receiver's answers.
    write("xmodem_sender", "crc-300-bytes", (300).to_bytes(2, "big") + bytes([C, ACK, ACK, ACK, ACK]))
    write("xmodem_sender", "checksum-with-refusals", (200).to_bytes(2, "big") + bytes([NAK, NAK, ACK, NAK, ACK, ACK]))
    write("xmodem_sender", "stray-ack-then-timeout", (130).to_bytes(2, "big") + bytes([ACK, C]) + silence(12))
    write("xmodem_sender", "cancel-and-hangup", (1000).to_bytes(2, "big") + bytes([C, ACK, ESC, 0xFF, ACK, ESC, 0xFD]))
    # Request loop: first byte bit 0 interactive, bit 1 show errors, bits 2.. the block size;
    # then the device's output and answers.
    quiet = silence(30)  # lets the handshake's pause and drain pass
    def answer(packets):
        return bytes([C]) + bytes([ACK]) * packets + bytes([ACK])
    full = (quiet + esc(b"\r\nTarnwick download program\r\nALGRM:") + answer(3) + esc(b"\r\nPARMS:") + answer(13)
            + esc(b"\r\nBL000:") + answer(8) + esc(b"\r\nALLOK:"))
    write("request_loop", "full-run", bytes([0]) + full)
    write("request_loop", "full-run-interactive", bytes([1 | 2]) + full)
    write("request_loop", "message-and-error", bytes([1]) + quiet + esc(b"\r\nALGRM:") + answer(3)
          + esc(b"Started\r\nMESSG:Verify failed\r\nERROR:"))
    write("request_loop", "odd-tags", bytes([0]) + quiet + esc(b"\r\nALxyz:ALXYZ:BLabc:BL-00:BL0#1:PARMS:") + silence(200))
    write("request_loop", "hangup-mid-transfer", bytes([0]) + quiet + esc(b"\r\nALGRM:") + bytes([C, ACK, ESC, 0xFD]))
    write("request_loop", "small-blocks", bytes([1 << 2]) + full.replace(esc(b"\r\nBL000:") + answer(8),
          esc(b"\r\nBL000:") + answer(1) + esc(b"\r\nBL007:") + answer(1) + esc(b"\r\nBL008:")))
    # Settings files.
    write("settings", "sample", (HERE.parent.parent / "samples" / "orvaneflash.INI").read_bytes().replace(b"[orvaneflash]", b"[orvanefuzz]"))
    write("settings", "every-key", b"; comment\r\n[other]\r\nAlgorithm=x\r\n [ OrvaneFuzz ] \r\n Algorithm = a.bin \r\n"
          b"Image=img.bin\r\nBlockSize=0x100\r\nBaseAddress=-12abc\r\nBaudRate=57600 baud\r\nCOM1=ttyUSB0\r\nCOM10=/dev/x\r\n")
    write("settings", "duplicates-and-empty", b"[orvanefuzz]\nImage=\nImage=b\nBlockSize=\n[orvanefuzz]\nAlgorithm=" + b"y" * 1100 + b"\n")
    # The port list: a UART's type, an adapter's idVendor, idProduct, manufacturer, product and
    # serial, a lock file, the kernel's lock table, then names; fields ended by zero bytes.
    for name, fields in {"typical": ["4\n", "0403\n", "6001\n", "FTDI\n", "FT232R USB UART\n", "A10KZP5Q\n",
                                     "      1234\n", "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF\n"
                                     "2: -> FLOCK  ADVISORY  WRITE 99 08:01:5678 0 EOF\n", "ttyS2", "ttyS10"],
                         "huge-numbers": ["0x" + "F" * 40, "99999999999999999999", "-1", "\x1b]0;title\x07",
                                          "\xff\xfe", "", "2147483648", "1: POSIX ADVISORY READ 0 ff:ff:1 0 EOF",
                                          "ttyUSB99999999999999999999", "ttyUSB9"],
                         "octal-and-blanks": [" 017 ", "0x3F8", "08", "", "", "", "  +12", "garbage", "ttyACM0", "ttyS0"]}.items():
        write("port_list", name, b"\0".join(f.encode("latin-1") for f in fields))
    # Command lines: arguments ended by zero bytes.
    for name, args in {"port-noninteractive": ["port=/dev/ttyUSB0", "noninteractive", "stdout"],
                       "com-and-flags": ["/c=1", "DS", "/singleinstance"],
                       "shell-commands": ["DS", "/dde", "-Regserver", "/Unregister"],
                       "short-port": ["/stdout", "p=COM2"]}.items():
        write("command_line", name, b"".join(a.encode() + b"\0" for a in args))


if __name__ == "__main__":
    main()
