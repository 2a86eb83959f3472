#!/usr/bin/env python3
"""A TCP relay that makes every new connection cost a fixed delay, and counts connections.

Each connection accepted on LISTEN_HOST:LISTEN_PORT waits --delay milliseconds, then is joined
to a new connection to the upstream address, and bytes flow both ways until either side ends.
Bytes the client sends during the wait are held and sent once the upstream connection is open.

It prints "relay listening on HOST:PORT" once it accepts connections. Each line "count" read on
standard input is answered on standard output with the number of connections accepted since
the previous "count" (or the start); the relay ends when standard input ends.
"""
import argparse
import asyncio
import sys


class Stats:
    accepted = 0


class Half(asyncio.Protocol):
    """One side of a relayed connection; `peer` is the other side."""

    def __init__(self):
        self.transport = None
        self.peer = None
        self.held = []  # bytes received before the peer exists
        self.ended = False  # end of input received before the peer exists

    def connection_made(self, transport):
        self.transport = transport

    def data_received(self, data):
        if self.peer is not None and self.peer.transport is not None:
            self.peer.transport.write(data)
        else:
            self.held.append(data)

    def eof_received(self):
        if self.peer is not None and self.peer.transport is not None:
            if self.peer.transport.can_write_eof():
                self.peer.transport.write_eof()
        else:
            self.ended = True
        return True  # keep the other direction open

    def connection_lost(self, exc):
        if self.peer is not None and self.peer.transport is not None:
            self.peer.transport.close()  # after what is buffered has been written

    # Flow control: when this side's outgoing buffer fills, the peer stops reading.
    def pause_writing(self):
        if self.peer is not None and self.peer.transport is not None:
            self.peer.transport.pause_reading()

    def resume_writing(self):
        if self.peer is not None and self.peer.transport is not None:
            self.peer.transport.resume_reading()

    def join(self, peer):
        """Links the two sides and sends what was held."""
        self.peer = peer
        peer.peer = self
        for side, other in ((self, peer), (peer, self)):
            for data in side.held:
                other.transport.write(data)
            side.held = []
            if side.ended and other.transport.can_write_eof():
                other.transport.write_eof()


class Client(Half):
    def __init__(self, args):
        super().__init__()
        self.args = args

    def connection_made(self, transport):
        super().connection_made(transport)
        Stats.accepted += 1
        asyncio.get_running_loop().create_task(self.open_upstream())

    async def open_upstream(self):
        await asyncio.sleep(self.args.delay / 1000.0)
        if self.transport.is_closing():
            return
        loop = asyncio.get_running_loop()
        try:
            _, upstream = await loop.create_connection(Half, self.args.upstream_host,
                                                       self.args.upstream_port)
        except OSError:
            self.transport.close()
            return
        if self.transport.is_closing():
            upstream.transport.close()
            return
        self.join(upstream)


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen-host", default="127.0.0.1")
    parser.add_argument("--listen-port", type=int, default=0)
    parser.add_argument("--upstream-host", default="127.0.0.1")
    parser.add_argument("--upstream-port", type=int, required=True)
    parser.add_argument("--delay", type=float, default=20.0, help="milliseconds per connection")
    args = parser.parse_args()

    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: Client(args), args.listen_host, args.listen_port,
                                      backlog=1024, reuse_address=True)
    port = server.sockets[0].getsockname()[1]
    print(f"relay listening on {args.listen_host}:{port}", flush=True)

    done = loop.create_future()
    stdin = sys.stdin.buffer

    def on_command():
        line = stdin.readline()
        if not line:
            if not done.done():
                done.set_result(None)
            return
        if line.strip() == b"count":
            sys.stdout.write(f"{Stats.accepted}\n")
            sys.stdout.flush()
            Stats.accepted = 0

    loop.add_reader(stdin.fileno(), on_command)
    await done
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
