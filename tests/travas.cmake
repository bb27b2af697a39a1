# Number locks: two stations on one number on every engine, the terminal's
# own table created when missing, and a store where it cannot be.
vuvavir_teste(tst_travas LIBS vuvavir_testes_bancos)
