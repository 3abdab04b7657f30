#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""TLS in front of a plain test update host.

Under Wine a Windows program cannot serve TLS (the platform's server side drops every handshake), so
the test host listens in plain TCP and starts this native process in front of it: it listens on an
ephemeral port of 127.0.0.1 and for each client completes the TLS handshake with the given
certificate and key, then relays bytes both ways to the plain port. A client that refuses the
certificate never reaches the host.

The front connects to the test host's control port and sends its own port there on a line of its
own (Wine hands a native process no pipe of the Windows one that started it); it ends when that
connection closes, as the test host stops it or ends.

Usage: tls_front.py CERTIFICATE KEY BACKEND_PORT CONTROL_PORT
"""

import socket
import ssl
import sys
import threading

BLOCK = 65536


def pump(source, target, on_end):
    """Copies source to target until source ends, then calls on_end."""
    try:
        while True:
            data = source.recv(BLOCK)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    on_end()


def close_tls(client):
    """Sends close_notify without waiting for the peer's, then closes, as the host would."""
    try:
        client.setblocking(False)
        client.unwrap()
    except (OSError, ValueError):
        pass
    client.close()


def serve(context, raw_client, backend_port):
    try:
        client = context.wrap_socket(raw_client, server_side=True)
    except (OSError, ssl.SSLError):
        raw_client.close()
        return
    try:
        backend = socket.create_connection(("127.0.0.1", backend_port))
    except OSError:
        client.close()
        return
    ended = threading.Event()
    lock = threading.Lock()

    def backend_ended():
        with lock:
            if not ended.is_set():
                ended.set()
                close_tls(client)
                backend.close()

    def client_ended():
        # The client stopped sending; the host may still be answering.
        try:
            backend.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    threading.Thread(target=pump, args=(client, backend, client_ended), daemon=True).start()
    pump(backend, client, backend_ended)


def main():
    certificate, key = sys.argv[1], sys.argv[2]
    backend_port, control_port = int(sys.argv[3]), int(sys.argv[4])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    control = socket.create_connection(("127.0.0.1", control_port))
    control.sendall(b"%d\n" % listener.getsockname()[1])

    def accept_all():
        while True:
            raw_client, _ = listener.accept()
            threading.Thread(target=serve, args=(context, raw_client, backend_port), daemon=True).start()

    threading.Thread(target=accept_all, daemon=True).start()
    try:
        while control.recv(BLOCK):
            pass
    except OSError:
        pass


if __name__ == "__main__":
    main()
