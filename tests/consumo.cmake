# Consumption review: its statements on every engine; the review, transfer
# and partial bill through the dialogs, offscreen.
vuvavir_teste(tst_consumo_store LIBS vuvavir_testes_bancos)
vuvavir_teste(tst_consumo_destino LIBS vuvavir_dialogs)
vuvavir_teste(tst_consumo LIBS vuvavir_app vuvavir_testes_janelas)
# The review as the main window opens it (F6, "Consumo").
vuvavir_teste(tst_consumo_janela LIBS vuvavir_app vuvavir_testes_janelas)
