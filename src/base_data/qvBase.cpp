// shared state, filled below
