# Scale: the driver through pseudo-terminals (with the simulator of tools/,
# built by bench/balanca.cmake), and the weighing dialog.
vuvavir_teste(tst_balanca LIBS vuvavir_data vuvavir_devices vuvavir_simulador_balanca)
vuvavir_teste(tst_balanca_dialogo LIBS vuvavir_dialogs vuvavir_simulador_balanca)
